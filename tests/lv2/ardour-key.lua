-- The Ardour side of ardour-key.sh, run by ardour7-lua on the dummy audio backend, one phase a process.
-- usage: ardour-key.lua create WORK FRAMES [VST3]
--        ardour-key.lua export WORK FRAMES TRACK NAME MARGIN
-- create: a 44.1 kHz session with stereo tracks holding placeholder regions of FRAMES samples:
-- "drums" with the LV2 Drumlet2, with VST3 also "drums3" with the VST 3 one, and "key". Each Drumlet2
-- gets a side-chain input, and a send placed before the key track's fader feeds them all; the fader
-- itself is down, so that the key reaches the plug-ins' key ports and nothing of it the master bus.
-- The LV2 Drumlet2's control ports take the settings below (the shell side puts the same ones, with
-- the sample, in each plug-in's saved state). Saved.
-- export: the session loaded; the settings and the side-chain routing checked as saved; "Key Margin"
-- of TRACK's Drumlet2 set to MARGIN (in the unit Ardour shows it in: dB through LV2, 0 to 1 through
-- VST 3); the other Drumlet2 track muted; the master bus exported over samples 0 to FRAMES as
-- WORK/NAME.wav, and the latency Ardour sees for the plug-in written to WORK/NAME.latency.
-- Each process leaves with os.exit(0): Ardour 7.3 corrupts its heap when it closes a session.
local phase, work, frames = arg[1], arg[2], tonumber(arg[3])

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/../system/ardour-common.lua")
local fail, plugin, addTrack, waitFor = common.fail, common.plugin, common.addTrack, common.waitFor

-- Drumlet2's settings by parameter index, as Ardour shows each build's: "Lookahead" 10 ms, "Trigger
-- Level" -40 dB, "Dry Level" off, in an LV2 port's own unit and as a VST 3 parameter's 0 to 1.
local settings = {
  drums = {{22, 10}, {9, -40}, {20, 0}},
  drums3 = {{22, 1}, {9, 0.01}, {20, 0}},
}
local marginIndex = 26

-- The side-chain input of a track's Drumlet2.
local function sideChain(track)
  local insert = plugin(track):to_plugininsert()
  if not insert:has_sidechain() then fail("Drumlet2 on " .. track .. " has no side-chain input") end
  return insert:sidechain_input()
end

-- The outputs of the key track's send.
local function sendOutputs()
  local send = Session:route_by_name("key"):nth_send(0)
  if send:isnil() then fail("the key track has no send") end
  return send:to_send():output()
end

-- Whether the send's outputs reach a side-chain's inputs, channel by channel.
local function routed(from, to)
  for c = 0, 1 do
    if not from:audio(c):connected_to(to:audio(c):name()) then return false end
  end
  return true
end

-- A placeholder region of FRAMES samples on a track, its files replaced by the shell side.
local function placeholder(track)
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  if region:isnil() then fail("cannot bounce the placeholder region of " .. track:name()) end
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
end

common.startDummyBackend()

if phase == "create" then
  local builds = {{"drums", "urn:morvane:lv2:Drumlet2", "LV2"}}
  if arg[4] == "VST3" then builds[2] = {"drums3", "Drumlet2", "VST3"} end
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  local key = addTrack("key")
  placeholder(key)
  local send = ARDOUR.LuaAPI.new_send(Session, key, key:amp())
  if send:isnil() then fail("cannot add a send to the key track") end
  local audio = ARDOUR.DataType("Audio")
  for _, build in ipairs(builds) do
    local name, id, kind = build[1], build[2], build[3]
    local drums = addTrack(name)
    placeholder(drums)
    common.insert(drums, id, kind)
    local drumlet = plugin(name)
    -- The plug-in's key pins become the side-chain input's: Ardour maps a new side-chain's channels
    -- onto the pins after the track's own.
    if not drums:add_sidechain(drumlet) then fail("cannot add a side-chain input to the " .. kind .. " Drumlet2") end
    local insert = drumlet:to_plugininsert()
    local pins, map = insert:natural_input_streams():n_audio(), insert:input_map(0)
    if pins ~= 4 then fail(kind .. " Drumlet2 shows Ardour " .. pins .. " inputs, not its two and the key's two") end
    for pin = 0, pins - 1 do
      if map:get(audio, pin) ~= pin then fail(string.format("%s pin %d takes buffer %d", kind, pin, map:get(audio, pin))) end
    end
    local from, to = sendOutputs(), sideChain(name)
    for c = 0, 1 do
      if from:audio(c):connect(to:audio(c):name()) ~= 0 then fail("cannot connect the send to the side-chain") end
    end
    if kind == "LV2" then
      for _, setting in ipairs(settings[name]) do
        if not ARDOUR.LuaAPI.set_processor_param(drumlet, setting[1], setting[2]) then fail("cannot set parameter " .. setting[1]) end
      end
    end
    common.waitForMasterConnection(name)
  end
  key:gain_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  waitFor(5, "the key track's fader is not down", function() return key:gain_control():get_value() == 0 end)
  Session:save_state("", false, false, false, false, false)
elseif phase == "export" then
  local track, name, margin = arg[4], arg[5], tonumber(arg[6])
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  if Session:route_by_name("key"):gain_control():get_value() ~= 0 then fail("the key track's fader is up") end
  local from = sendOutputs()
  for other in pairs(settings) do
    if not Session:route_by_name(other):isnil() then
      common.waitForMasterConnection(other)
      if not routed(from, sideChain(other)) then fail("the send does not reach the side-chain on " .. other) end
      common.mute(other, other ~= track)
    end
  end
  local drumlet = plugin(track)
  local function holds(index, value)
    return math.abs(ARDOUR.LuaAPI.get_processor_param(drumlet, index, true) - value) < 1e-4
  end
  for _, setting in ipairs(settings[track]) do
    if not holds(setting[1], setting[2]) then
      fail(string.format("%s: parameter %d is %g, not %g", track, setting[1],
        ARDOUR.LuaAPI.get_processor_param(drumlet, setting[1], true), setting[2]))
    end
  end
  if not ARDOUR.LuaAPI.set_processor_param(drumlet, marginIndex, margin) then fail("cannot set Key Margin") end
  waitFor(5, "Key Margin is not " .. margin, function() return holds(marginIndex, margin) end)
  local f = assert(io.open(work .. "/" .. name .. ".latency", "w"))
  f:write(drumlet:signal_latency(), "\n")
  f:close()
  local e = Session:simple_export()
  e:set_name(name)
  e:set_folder(work)
  e:set_range(0, frames)
  if not e:set_preset(common.floatExport) then fail("no export preset " .. common.floatExport) end
  -- A file left by a process that died is never taken for this one's export.
  os.remove(work .. "/" .. name .. ".wav")
  if not e:run_export() then fail("export " .. name .. " failed") end
else
  fail("unknown phase " .. tostring(phase))
end
print(phase .. " " .. (arg[5] or "") .. " done")
io.stdout:flush()
-- Leaving through Ardour's own shutdown can crash after the work is done; the work is saved.
os.exit(0)
