-- The Ardour side of ardour-lv2.sh, run by ardour7-lua on the dummy audio backend, one phase a process.
-- usage: ardour-lv2.lua create WORK FRAMES
--        ardour-lv2.lua export WORK FRAMES N TRACK   (drums, then spikes; N = 1: spikes then saves the
--                                                     session; N = 2: after reloading)
local phase, work, frames, pass, track = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]

-- Prickel's pattern through the host, in the units of its LV2 ports, by control index: step levels
-- (0 to 1), a flam, loop length 11, unit "16" (index 4 of the menu), flam amount 50 %.
local prickelSettings = {
  {0, 1.0}, {3, 0.5}, {6, 0.75}, {10, 0.25}, {38, 1.0}, {64, 11}, {66, 4}, {68, 50},
}

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/../system/ardour-common.lua")
local fail, plugin, addTrack, waitForMasterConnection = common.fail, common.plugin, common.addTrack,
  common.waitForMasterConnection
local function insert(track, name) common.insert(track, name, "LV2") end
local function export(track, folder) common.export(track, folder, frames) end

local dumpParameters = common.dumpParameters

common.startDummyBackend()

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
