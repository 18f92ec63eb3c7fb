-- The Ardour side of ardour-vst3.sh, run by ardour7-lua on the dummy audio backend: one session with
-- each plug-in twice, as VST 2.x and as VST 3, on tracks of their own (drums2, drums3, spikes2, spikes3).
-- usage: ardour-vst3.lua create WORK FRAMES
--        ardour-vst3.lua export WORK FRAMES N TRACK   (N = 2: after reloading; exporting spikes3 in
--                                                      pass 1 saves the session, with both writing
--                                                      the parameters)
local phase, work, frames, pass, track = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]
local tracks = {"drums2", "drums3", "spikes2", "spikes3"}

-- Prickel's pattern as ardour-session.lua sets it: through VST 2.x in normalized values, through VST 3
-- in the plain values Ardour shows (a stepped parameter's step number). A VST 3 host hands a plug-in
-- values, not steps taken one after another: in one process call each parameter has one value, so
-- the levels that follow a change of pattern wait for a process call after it.
local prickelSettings = {
  {65, 1 / 15, 1}, {1, 0.6, 0.6}, {5, 0.4, 0.4}, {37, 1.0, 1.0}, {65, 0, 0},
  {0, 1.0, 1.0}, {3, 0.5, 0.5}, {6, 0.75, 0.75}, {10, 0.25, 0.25}, {38, 1.0, 1.0},
  {64, 10 / 31, 10}, {70, 1 / 31, 1}, {67, 0.5, 0.5}, {68, 0.5, 0.5}, {66, 0.5, 4},
}

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/../system/ardour-common.lua")
local fail, plugin, addTrack, waitForMasterConnection = common.fail, common.plugin, common.addTrack,
  common.waitForMasterConnection

-- Samples 0 to frames of one track, every other muted.
local function export(name, folder)
  for _, other in ipairs(tracks) do common.mute(other, other ~= name) end
  local e = Session:simple_export()
  e:set_name(name)
  e:set_folder(folder)
  e:set_range(0, frames)
  if not e:set_preset(common.floatExport) then fail("no export preset") end
  os.remove(folder .. "/" .. name .. ".wav")
  if not e:run_export() then fail("export of " .. name .. " failed") end
end

-- The latencies Ardour sees and every parameter as the plug-ins report it, one "TRACK INDEX VALUE" a line.
local function dumpParameters(path)
  local f = assert(io.open(path, "w"))
  for _, name in ipairs(tracks) do
    local proc = plugin(name)
    f:write(string.format("%s latency %d\n", name, proc:signal_latency()))
    for i = 0, (name:match("^drums") and 25 or 71) - 1 do
      f:write(string.format("%s %d %.9g\n", name, i, ARDOUR.LuaAPI.get_processor_param(proc, i, true)))
    end
  end
  f:close()
end

common.startDummyBackend()

if phase == "create" then
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  for _, name in ipairs({"drums2", "drums3"}) do
    local drums = addTrack(name)
    local region = drums:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
    if region:isnil() then fail("cannot bounce the placeholder region") end
    region:to_audioregion():set_fade_in_active(false)
    region:to_audioregion():set_fade_out_active(false)
    drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  end
  common.insert(Session:route_by_name("drums2"), "Drumlet2", "LXVST")
  common.insert(Session:route_by_name("drums3"), "Drumlet2", "VST3")
  common.insert(addTrack("spikes2"), "Prickel", "LXVST")
  common.insert(addTrack("spikes3"), "Prickel", "VST3")
  for _, name in ipairs(tracks) do waitForMasterConnection(name) end
  for _, setting in ipairs(prickelSettings) do
    if not ARDOUR.LuaAPI.set_processor_param(plugin("spikes2"), setting[1], setting[2]) or
        not ARDOUR.LuaAPI.set_processor_param(plugin("spikes3"), setting[1], setting[3]) then
      fail("cannot set Prickel parameter " .. setting[1])
    end
    if setting[1] == 65 then ARDOUR.LuaAPI.usleep(200000) end  -- ten cycles of the dummy backend
  end
  ARDOUR.LuaAPI.usleep(200000)  -- the last values passed on before the state is saved
  Session:save_state("", false, false, false, false, false)
elseif phase == "export" then
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  for _, name in ipairs(tracks) do waitForMasterConnection(name) end
  local folder = work .. "/export" .. pass
  export(track, folder)
  if track == "spikes3" then
    dumpParameters(folder .. "/parameters.txt")
    if pass == "1" then Session:save_state("", false, false, false, false, false) end
  end
else
  fail("unknown phase " .. tostring(phase))
end
print(table.concat({phase, pass or "", track or ""}, " ") .. " done")
io.stdout:flush()
-- Ardour 7.3 corrupts its heap when it closes a session: leave once everything is written.
os.exit(0)
