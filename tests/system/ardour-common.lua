-- What the Ardour scripts share (ardour-session.lua, ardour-midi.lua, ../lv2/ardour-lv2.lua), run by
-- ardour7-lua: a script loads it with dofile from its own folder and takes the functions it needs.
local common = {}

-- The id of ardour-float-export.preset, which the shell side puts in Ardour's export presets.
common.floatExport = "6a1c3f0e-9d62-4d7b-8a51-2f0c9b7e4d13"

-- Ends the process with a failure the runner (ardour-lua.sh) reports as final.
function common.fail(text)
  print("FAIL: " .. text)
  io.stdout:flush()
  os.exit(1)
end
local fail = common.fail

-- Polls until ready() holds, every 10 ms for at most `seconds`: the process thread and the butler act on
-- requests in cycles of their own, later on a loaded machine. what() tells what did not happen.
function common.waitFor(seconds, what, ready)
  for _ = 1, seconds * 100 do
    if ready() then return end
    ARDOUR.LuaAPI.usleep(10000)
  end
  fail("after " .. seconds .. " s, " .. (type(what) == "function" and what() or what))
end
local waitFor = common.waitFor

-- The first plug-in on a track.
function common.plugin(track)
  local route = Session:route_by_name(track)
  if route:isnil() then fail("no track " .. track) end
  local proc = route:nth_plugin(0)
  if proc:isnil() then fail("no plug-in on track " .. track) end
  return proc
end

-- A stereo audio track; its inputs stay unconnected, so that nothing but the track's region reaches
-- its plug-in.
function common.addTrack(name)
  local tracks = Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false)
  if tracks:size() ~= 1 then fail("cannot add track " .. name) end
  return tracks:front()
end

-- A plug-in first on a track; kind "LXVST" (name: the plug-in's name) or "LV2" (name: its URI).
function common.insert(track, name, kind)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, name, ARDOUR.PluginType[kind], "")
  if proc:isnil() then fail(name .. " is not among Ardour's " .. kind .. " plug-ins") end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert " .. name) end
end

-- Ardour connects a new track's outputs to the master bus on a thread of its own: wait for it, so that
-- the session is not saved before.
function common.waitForMasterConnection(track)
  local output, master = Session:route_by_name(track):output(), Session:master_out():input()
  waitFor(5, "track " .. track .. " is not connected to the master bus", function()
    for c = 0, 1 do
      if not output:audio(c):connected_to(master:audio(c):name()) then return false end
    end
    return true
  end)
end

-- Mute is applied by the process thread in its next cycle: wait for it, so that neither an export nor
-- a save can come first.
function common.mute(track, on)
  local control = Session:route_by_name(track):mute_control()
  control:set_value(on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
  waitFor(5, "track " .. track .. " did not " .. (on and "mute" or "unmute"), function()
    return (control:get_value() ~= 0) == on
  end)
end

-- Exports samples 0 to frames of one of the tracks "drums" and "spikes", the other muted, as
-- folder/TRACK.wav through the float export preset.
function common.export(track, folder, frames)
  local preset = common.floatExport
  local other = track == "drums" and "spikes" or "drums"
  common.mute(other, true)
  local e = Session:simple_export()
  e:set_name(track)
  e:set_folder(folder)
  e:set_range(0, frames)
  if not e:set_preset(preset) then fail("no export preset " .. preset) end
  -- A file left by a process that died is never taken for this one's export.
  os.remove(folder .. "/" .. track .. ".wav")
  if not e:run_export() then fail("export of " .. track .. " failed") end
  common.mute(other, false)
end

-- Writes Drumlet2's latency as Ardour sees it and every parameter of the plug-ins on the tracks
-- "drums" and "spikes" as Ardour reports them, one "TAG INDEX VALUE" a line; more(dump, drumlet,
-- prickel), when given, writes more lines through dump(tag, proc, count) before the file is closed.
function common.dumpParameters(path, more)
  local f = assert(io.open(path, "w"))
  local function dump(tag, proc, count)
    for i = 0, count - 1 do
      f:write(string.format("%s %d %.9g\n", tag, i, ARDOUR.LuaAPI.get_processor_param(proc, i, true)))
    end
  end
  local drumlet, prickel = common.plugin("drums"), common.plugin("spikes")
  f:write(string.format("Latency 0 %d\n", drumlet:signal_latency()))
  dump("Drumlet2", drumlet, 22)
  dump("Prickel", prickel, 71)
  if more then more(dump, drumlet, prickel) end
  f:close()
end

-- The dummy audio backend every headless run uses, started.
function common.startDummyBackend()
  if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no dummy backend") end
  AudioEngine:start(false)
end

return common
