-- The Ardour side of ardour-midi.sh, run by ardour7-lua on the dummy audio backend, one phase a process.
-- usage: ardour-midi.lua create WORK FRAMES NOTE KIND   (NOTE: the "Hit Note" Drumlet2 sends; KIND:
--                                                      lxvst or lv2, the build of Drumlet2 to use)
--        ardour-midi.lua record WORK FRAMES HITS.mid [NOTE]
-- create: a 44.1 kHz session with a stereo track "drums" holding a placeholder region of FRAMES samples
-- and Drumlet2 sending its hits as NOTE, and a MIDI track "hits" whose only input is the drums track's
-- MIDI output; saved.
-- record: the hits track record-enabled, the transport rolled from the start over the whole region and
-- stopped; the notes of the region Ardour captured are held to the notes plughost wrote to HITS.mid for
-- the same track, and each note to NOTE when given. Each process leaves with os.exit(0): Ardour 7.3
-- corrupts its heap when it closes a session.
local phase, work, frames = arg[1], arg[2], tonumber(arg[3])

-- How far a recorded note may lie from plughost's in samples: Ardour keeps a MIDI region's notes in
-- ticks of 1/1920 quarter note (5.7 samples either way at 120 beats per minute, 44.1 kHz), the file has
-- 1/960, and a note captured a process cycle (1024 samples) early or late must not pass.
local tolerance = 64

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/ardour-common.lua")
local fail, waitFor = common.fail, common.waitFor

-- The note-ons and note-offs of a Standard MIDI File of one track, as notes with their start and end in
-- samples at `rate`: {note, velocity, channel, on, off}, in the order of their note-ons.
local function readHits(path, rate)
  local f = io.open(path, "rb")
  if not f then fail("cannot read " .. path) end
  local data = f:read("a")
  f:close()
  local at = 1
  local function u8()
    if at > #data then fail(path .. " ends early") end
    at = at + 1
    return data:byte(at - 1)
  end
  local function be(n)
    local v = 0
    for _ = 1, n do v = v * 256 + u8() end
    return v
  end
  local function varLength()
    local v, b = 0, 0x80
    while b >= 0x80 do
      b = u8()
      v = v * 128 + (b & 0x7F)
    end
    return v
  end
  if data:sub(1, 4) ~= "MThd" then fail(path .. " is no MIDI file") end
  at = 5
  local headerEnd = be(4) + at
  local format, tracks, division = be(2), be(2), be(2)
  if format ~= 0 or tracks ~= 1 or division >= 0x8000 then fail(path .. ": not one track in ticks per quarter") end
  at = headerEnd
  if data:sub(at, at + 3) ~= "MTrk" then fail(path .. ": no track") end
  at = at + 4
  local trackEnd = be(4) + at
  -- Samples per tick, from the file's tempo (microseconds per quarter note); 120 per minute until one comes.
  local perTick, tick, running = 0.5 * rate / division, 0, 0
  local notes, sounding = {}, {}
  while at < trackEnd do
    tick = tick + varLength()
    local status = u8()
    if status == 0xFF then
      local kind, length = u8(), varLength()
      if kind == 0x51 then
        if tick ~= 0 then fail(path .. ": a tempo change after the start") end
        perTick = be(3) * 1e-6 * rate / division
      else
        at = at + length
      end
      if kind == 0x2F then break end
    else
      if status < 0x80 then
        at = at - 1
        status = running
      end
      running = status
      local kind, channel = status & 0xF0, status & 0x0F
      local key, value = u8(), u8()
      if kind ~= 0x80 and kind ~= 0x90 then fail(string.format("%s: an event %02x that is no note", path, status)) end
      local sample = tick * perTick
      if kind == 0x90 and value > 0 then
        local note = {note = key, velocity = value, channel = channel, on = sample}
        notes[#notes + 1] = note
        sounding[key] = note
      elseif sounding[key] then
        sounding[key].off = sample
        sounding[key] = nil
      end
    end
  end
  return notes
end

common.startDummyBackend()

if phase == "create" then
  if not create_session(work .. "/session", "session", 44100) then fail("cannot create the session") end
  local drums = common.addTrack("drums")
  local region = drums:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  if region:isnil() then fail("cannot bounce the placeholder region") end
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local kinds = {lxvst = {"Drumlet2", "LXVST"}, lv2 = {"urn:morvane:lv2:Drumlet2", "LV2"}}
  local kind = kinds[arg[5]]
  if not kind then fail("unknown plug-in kind " .. tostring(arg[5])) end
  common.insert(drums, kind[1], kind[2])
  local drumlet = common.plugin("drums")
  -- The VST 2.x parameter is the value (n + 1) / 128; the LV2 port is the note number itself.
  local note = tonumber(arg[4])
  local value = kind[2] == "LV2" and note or (note + 1) / 128
  if not ARDOUR.LuaAPI.set_processor_param(drumlet, 24, value) then
    fail("cannot set Hit Note")
  end
  -- A plug-in that sends MIDI gives its track a MIDI output next to the audio ones.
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
elseif phase == "record" then
  if not load_session(work .. "/session", "session") then fail("cannot load the session") end
  if Session:get_block_size() ~= 1024 then fail("block size " .. Session:get_block_size() .. ", not 1024") end
  local hits = Session:route_by_name("hits"):to_track()
  if hits:isnil() then fail("no hits track") end
  local midiOut = Session:route_by_name("drums"):output():midi(0)
  if midiOut:isnil() or not hits:input():midi(0):connected_to(midiOut:name()) then
    fail("the hits track is not fed by the drums track's MIDI output after loading")
  end
  local rec = hits:rec_enable_control()
  rec:set_value(1, PBD.GroupControlDisposition.NoGroup)
  waitFor(5, "the hits track is not record-enabled", function() return rec:get_value() ~= 0 end)
  Session:maybe_enable_record(false)
  waitFor(5, "the session's record is not enabled", function() return Session:record_status() ~= 0 end)
  -- Rolling starts the capture (request_transport_speed alone does not start a stopped transport).
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  waitFor(60, function() return "the transport stands at " .. Session:transport_sample() .. ", not past the region" end,
    function() return Session:transport_sample() > frames + 2048 end)
  if not Session:actively_recording() then fail("the session rolled without recording") end
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  waitFor(10, "the transport has not stopped", function() return not Session:transport_rolling() end)
  -- The butler writes the capture and the take's region after the stop.
  local playlist = hits:playlist()
  -- Ardour keeps no empty MIDI take: no region means that no note reached the hits track.
  waitFor(10, "the capture made no region on the hits track", function() return playlist:region_list():size() > 0 end)
  -- The take is one region from the start, or, where an overrun of a busy machine made Ardour begin
  -- a new capture segment, regions end to end from it; their notes together are the take's, each on
  -- the timeline where its region puts it (its source's time less the region's offset into the source).
  local regions = {}
  for r in playlist:region_list():iter() do regions[#regions + 1] = r end
  table.sort(regions, function(a, b) return a:position():samples() < b:position():samples() end)
  if #regions > 1 then print("the take came as " .. #regions .. " regions end to end") end
  local tempoMap = Temporal.TempoMap.read()
  local got = {}
  local reached = 0
  for _, region in ipairs(regions) do
    local position, offset, length = region:position():samples(), region:start():samples(), region:length():samples()
    if position ~= reached then
      fail("the take's region at " .. position .. " does not follow on from " .. reached .. " (source offset " .. offset .. ")")
    end
    reached = position + length
    for n in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do
      local on = tempoMap:sample_at_beats(n:time())
      if on >= offset and on < offset + length then
        got[#got + 1] = {note = n:note(), velocity = n:velocity(), channel = n:channel(), on = position + on - offset,
          off = position + tempoMap:sample_at_beats(n:time() + n:length()) - offset}
      end
    end
  end
  table.sort(got, function(a, b) return a.on < b.on end)
  local want = readHits(arg[4], Session:nominal_sample_rate())
  local note = tonumber(arg[5])
  local failures = {}
  for i = 1, math.max(#got, #want) do
    local g, w = got[i], want[i]
    local function show(n) return n and string.format("%d vel %d ch %d %.0f-%.0f", n.note, n.velocity, n.channel + 1,
      n.on, n.off or -1) or "none" end
    local ok = g and w and g.note == w.note and (not note or g.note == note) and g.velocity == w.velocity and
      g.channel == w.channel and w.off and math.abs(g.on - w.on) <= tolerance and math.abs(g.off - w.off) <= tolerance
    print(string.format("note %d: Ardour %s, plughost %s%s", i, show(g), show(w), ok and "" or "  <- differs"))
    if not ok then failures[#failures + 1] = i end
  end
  if #want == 0 then fail("plughost found no hits in the track") end
  if #failures > 0 then fail(#failures .. " of the notes differ") end
  Session:save_state("", false, false, false, false, false)
else
  fail("unknown phase " .. tostring(phase))
end
print(phase .. " done")
io.stdout:flush()
os.exit(0)
