-- The Ardour side of ardour-lv2.sh, run by ardour7-lua on the dummy audio backend, one phase a process.
-- usage: ardour-lv2.lua create WORK FRAMES
--        ardour-lv2.lua export WORK FRAMES N TRACK   (drums, then spikes; N = 1: spikes then saves the
--                                                     session; N = 2: after reloading)
local phase, work, frames, pass, track = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]
local exportPreset = "6a1c3f0e-9d62-4d7b-8a51-2f0c9b7e4d13"

-- Prickel's pattern through the host, in the units of its LV2 ports, by control index: step levels
-- (0 to 1), a flam, loop length 11, unit "16" (index 4 of the menu), flam amount 50 %.
local prickelSettings = {
  {0, 1.0}, {3, 0.5}, {6, 0.75}, {10, 0.25}, {38, 1.0}, {64, 11}, {66, 4}, {68, 50},
}

local function fail(text)
  print("FAIL: " .. text)
  io.stdout:flush()
  os.exit(1)
end

local function plugin(track)
  local route = Session:route_by_name(track)
  if route:isnil() then fail("no track " .. track) end
  local proc = route:nth_plugin(0)
  if proc:isnil() then fail("no plug-in on track " .. track) end
  return proc
end

local function addTrack(name)
  local tracks = Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false)
  if tracks:size() ~= 1 then fail("cannot add track " .. name) end
  return tracks:front()
end

local function insert(track, uri)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  if proc:isnil() then fail(uri .. " is not among Ardour's LV2 plug-ins") end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert " .. uri) end
end

local function waitForMasterConnection(track)
  local output, master = Session:route_by_name(track):output(), Session:master_out():input()
  local function connected()
    for c = 0, 1 do
      if not output:audio(c):connected_to(master:audio(c):name()) then return false end
    end
    return true
  end
  for _ = 1, 500 do
    if connected() then return end
    ARDOUR.LuaAPI.usleep(10000)
  end
  fail("track " .. track .. " is not connected to the master bus")
end

local function mute(track, on)
  local control = Session:route_by_name(track):mute_control()
  control:set_value(on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
  for _ = 1, 500 do
    if (control:get_value() ~= 0) == on then return end
    ARDOUR.LuaAPI.usleep(10000)
  end
  fail("track " .. track .. " did not " .. (on and "mute" or "unmute"))
end

local function export(track, folder)
  local other = track == "drums" and "spikes" or "drums"
  mute(other, true)
  local e = Session:simple_export()
  e:set_name(track)
  e:set_folder(folder)
  e:set_range(0, frames)
  if not e:set_preset(exportPreset) then fail("no export preset " .. exportPreset) end
  -- A file left by a process that died is never taken for this one's export.
  os.remove(folder .. "/" .. track .. ".wav")
  if not e:run_export() then fail("export of " .. track .. " failed") end
  mute(other, false)
end

local function dumpParameters(path)
  local f = assert(io.open(path, "w"))
  local function dump(tag, proc, count)
    for i = 0, count - 1 do
      f:write(string.format("%s %d %.9g\n", tag, i, ARDOUR.LuaAPI.get_processor_param(proc, i, true)))
    end
  end
  local drumlet, prickel = plugin("drums"), plugin("spikes")
  f:write(string.format("Latency 0 %d\n", drumlet:signal_latency()))
  dump("Drumlet2", drumlet, 22)
  dump("Prickel", prickel, 71)
  f:close()
end

if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no dummy backend") end
AudioEngine:start(false)

if phase == "create" then
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  local drums = addTrack("drums")
  local region = drums:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  if region:isnil() then fail("cannot bounce the placeholder region") end
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  insert(drums, "urn:morvane:lv2:Drumlet2")
  local spikes = addTrack("spikes")
  insert(spikes, "urn:morvane:lv2:Prickel")
  waitForMasterConnection("drums")
  waitForMasterConnection("spikes")
  -- Drumlet2 through its ports, in the units they show: the dry sound at 30 %, "Multi Mode" at
  -- "sequence" (index 1 of the menu), so that both samples sound in turn.
  local drumlet = plugin("drums")
  if not ARDOUR.LuaAPI.set_processor_param(drumlet, 20, 30) then fail("cannot set Dry Level") end
  if not ARDOUR.LuaAPI.set_processor_param(drumlet, 18, 1) then fail("cannot set Multi Mode") end
  local prickel = plugin("spikes")
  for _, setting in ipairs(prickelSettings) do
    if not ARDOUR.LuaAPI.set_processor_param(prickel, setting[1], setting[2]) then
      fail("cannot set Prickel parameter " .. setting[1])
    end
  end
  Session:save_state("", false, false, false, false, false)
elseif phase == "export" then
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  waitForMasterConnection("drums")
  waitForMasterConnection("spikes")
  -- One track a process: Ardour's heap suffers with every export it makes.
  local folder = work .. "/export" .. pass
  export(track, folder)
  if track == "spikes" then
    dumpParameters(folder .. "/parameters.txt")
    if pass == "1" then Session:save_state("", false, false, false, false, false) end
  end
else
  fail("unknown phase " .. tostring(phase))
end
print(phase .. " " .. (pass or "") .. " " .. (track or "") .. " done")
io.stdout:flush()
-- Leaving through Ardour's own shutdown can crash after the work is done; the work is saved.
os.exit(0)
