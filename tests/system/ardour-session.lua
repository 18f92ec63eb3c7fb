-- The Ardour side of ardour-session.sh, run by ardour7-lua on the dummy audio backend.
-- usage: ardour-session.lua create WORK FRAMES
--        ardour-session.lua export WORK FRAMES N TRACK   (TRACK drums or spikes; N = 2: after reloading)
-- The spikes phase also writes the parameters, and in pass 1 saves the session. Ardour 7.3 corrupts its
-- heap at the end of an export and when it closes a session, so each process exports one track and
-- leaves with os.exit(0), without closing the session, once everything it must leave is written.
local phase, work, frames, pass, track = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]

-- Prickel's pattern as a user sets it through the host, normalized values by parameter index:
-- loop length 11, step offset 1, swing 50 %, flam amount 50 %, unit "16". The offset puts the empty
-- pattern step 1 on the song's first step, where the spike would depend on whether Ardour ran a block
-- at position 0 before the export. Song step 60 (pattern step 6, with its flam) begins on sample
-- 330751, the last of a block, and Ardour places the next block on the tick just before that step: a
-- step that must not begin again.
local prickelSettings = {
  {65, 1 / 15},                            -- pattern B first, so that A is not the only one in use
  {1, 0.6}, {5, 0.4}, {37, 1.0},           -- B: steps 1 and 5, a flam on 5
  {65, 0},                                 -- back to pattern A, the one that plays
  {0, 1.0}, {3, 0.5}, {6, 0.75}, {10, 0.25}, {38, 1.0},  -- A: four steps, a flam on step 6
  {64, 10 / 31}, {70, 1 / 31}, {67, 0.5}, {68, 0.5}, {66, 0.5},
}

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/ardour-common.lua")
local fail, plugin, addTrack, waitForMasterConnection = common.fail, common.plugin, common.addTrack,
  common.waitForMasterConnection
local function insert(track, name) common.insert(track, name, "LXVST") end
local function export(track, folder) common.export(track, folder, frames) end

-- Drumlet2's latency as Ardour sees it, every parameter as the plug-ins report it, and Prickel's
-- pattern B seen by switching to it and back.
local function dumpParameters(path)
  common.dumpParameters(path, function(dump, _, prickel)
    local current = ARDOUR.LuaAPI.get_processor_param(prickel, 65, true)
    ARDOUR.LuaAPI.set_processor_param(prickel, 65, 1 / 15)
    dump("PrickelB", prickel, 64)
    ARDOUR.LuaAPI.set_processor_param(prickel, 65, current)
  end)
end

common.startDummyBackend()

if phase == "create" then
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  if Session:nominal_sample_rate() ~= 44100 then fail("session rate " .. Session:nominal_sample_rate()) end
  -- A new session runs at 120 quarter notes per minute, the tempo the checks expect.
  local tempo = Temporal.TempoMap.read():tempo_at(Temporal.timepos_t(0)):quarter_notes_per_minute()
  if tempo ~= 120 then fail("session tempo " .. tempo) end
  local drums = addTrack("drums")
  -- A region of the loop's length, whose files the driver then fills with the loop; without fades, so
  -- that the plug-in gets the loop unchanged.
  local region = drums:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  if region:isnil() then fail("cannot bounce the placeholder region") end
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  insert(drums, "Drumlet2")
  local spikes = addTrack("spikes")
  insert(spikes, "Prickel")
  local prickel = plugin("spikes")
  waitForMasterConnection("drums")
  waitForMasterConnection("spikes")
  for _, setting in ipairs(prickelSettings) do
    if not ARDOUR.LuaAPI.set_processor_param(prickel, setting[1], setting[2]) then
      fail("cannot set Prickel parameter " .. setting[1])
    end
  end
  Session:save_state("", false, false, false, false, false)
elseif phase == "export" then
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  -- The dummy backend's cycle, which plughost's render and the spike timing in the checks assume.
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  waitForMasterConnection("drums")
  waitForMasterConnection("spikes")
  local folder = work .. "/export" .. pass
  if track ~= "drums" and track ~= "spikes" then fail("unknown track " .. tostring(track)) end
  export(track, folder)
  if track == "spikes" then
    dumpParameters(folder .. "/parameters.txt")
    if pass == "1" then Session:save_state("", false, false, false, false, false) end
  end
else
  fail("unknown phase " .. tostring(phase))
end
print(table.concat({phase, pass or "", track or ""}, " ") .. " done")
io.stdout:flush()
os.exit(0)
