-- The Ardour side of old-session/make.sh and ardour-old-session.sh, run by ardour7-lua on the dummy
-- audio backend, one phase a process.
-- usage: ardour-old-session.lua create WORK FRAMES
--        ardour-old-session.lua export WORK FRAMES TRACK SAVE   (TRACK: drums or spikes; SAVE: 1 saves
--                                                                the session after the export)
-- create: a 44.1 kHz session with a stereo track "drums" holding a placeholder region of FRAMES samples
-- and Drumlet2, a track "spikes" with Prickel, and a MIDI track "hits" whose only input is the drums
-- track's MIDI output; the plug-ins set through their ports; saved.
local phase, work, frames, track, save = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]

-- Drumlet2 through its control ports, by control index, in the units the ports had when the session
-- was made: the peak filter at +9 dB (on its default frequency, whose port was then a fraction of the
-- rate), dry at 40 %, wet at 150 %, Trigger Level -24 dB, Play Mode "loop", 2.5 ms of look-ahead, and
-- Hit Note 38, whose port was the plain value (38 + 1) / 128.
local drumletSettings = {{3, 9}, {20, 40}, {21, 150}, {9, -24}, {10, 2}, {22, 2.5}, {24, 39 / 128}}
-- Prickel's pattern: step levels, a flam, loop length 11, unit "16", flam amount 50 %.
local prickelSettings = {
  {0, 1.0}, {3, 0.5}, {6, 0.75}, {10, 0.25}, {38, 1.0}, {64, 11}, {66, 4}, {68, 50},
}

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/../system/ardour-common.lua")
local fail, plugin, waitFor = common.fail, common.plugin, common.waitFor

local function set(proc, settings, name)
  for _, setting in ipairs(settings) do
    if not ARDOUR.LuaAPI.set_processor_param(proc, setting[1], setting[2]) then
      fail("cannot set " .. name .. " parameter " .. setting[1])
    end
  end
end

common.startDummyBackend()

if phase == "create" then
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  -- The loop's first hit is at its first sample: no fade as the transport starts may touch it.
  Session:cfg():set_use_transport_fades(false)
  local drums = common.addTrack("drums")
  local region = drums:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  if region:isnil() then fail("cannot bounce the placeholder region") end
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  common.insert(drums, "urn:morvane:lv2:Drumlet2", "LV2")
  local spikes = common.addTrack("spikes")
  common.insert(spikes, "urn:morvane:lv2:Prickel", "LV2")
  common.waitForMasterConnection("drums")
  common.waitForMasterConnection("spikes")
  set(plugin("drums"), drumletSettings, "Drumlet2")
  set(plugin("spikes"), prickelSettings, "Prickel")
  local midiOut = drums:output():midi(0)
  if midiOut:isnil() then fail("the drums track has no MIDI output") end
  local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
  local hits = Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1, "hits",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false):front()
  local input = hits:input():midi(0)
  input:disconnect_all()
  if input:connect(midiOut:name()) ~= 0 then fail("cannot connect " .. midiOut:name() .. " to the hits track") end
  waitFor(5, "the hits track's input is not connected", function() return input:connected_to(midiOut:name()) end)
  Session:save_state("", false, false, false, false, false)
elseif phase == "export" then
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  common.waitForMasterConnection("drums")
  common.waitForMasterConnection("spikes")
  common.export(track, work .. "/export", frames)
  if save == "1" then Session:save_state("", false, false, false, false, false) end
else
  fail("unknown phase " .. tostring(phase))
end
print(phase .. " " .. (track or "") .. " done")
io.stdout:flush()
-- Leaving through Ardour's own shutdown can crash after the work is done; the work is saved.
os.exit(0)
