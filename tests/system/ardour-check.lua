-- Checks what ardour-session.sh left in WORK. Plain Lua 5.3, run by ardour7-lua.
-- usage: ardour-check.lua drumlet2 WORK    the drum export against plughost's render
--        ardour-check.lua prickel WORK     the spike export against the step timing of Ardour's positions
--        ardour-check.lua restore WORK     parameters, patterns and samples after closing and reloading
local mode, work = arg[1], arg[2]
local rate, tempo, block = 44100, 120, 1024  -- the session's rate and tempo, the dummy backend's block

local failures = 0
local function check(ok, text)
  if ok then print("ok: " .. text) else print("FAIL: " .. text); failures = failures + 1 end
end

local function readFile(path)
  local f = io.open(path, "rb")
  if not f then error("cannot open " .. path) end
  local data = f:read("a")
  f:close()
  return data
end

-- A 32-bit float WAV as one array per channel.
local function readWav(path)
  local d = readFile(path)
  assert(d:sub(1, 4) == "RIFF" and d:sub(9, 12) == "WAVE", path .. " is not a WAV file")
  local pos, fmt, data, size = 13
  while pos + 8 <= #d do
    local id, length = d:sub(pos, pos + 3), string.unpack("<I4", d, pos + 4)
    if id == "fmt " then fmt = pos + 8 elseif id == "data" then data, size = pos + 8, length end
    pos = pos + 8 + length + length % 2
  end
  assert(fmt and data, path .. " lacks its fmt or data chunk")
  local tag, channels, fileRate, _, _, bits = string.unpack("<I2I2I4I4I2I2", d, fmt)
  assert((tag == 3 or tag == 0xFFFE) and bits == 32, path .. " is not 32-bit float")
  assert(fileRate == rate, path .. " is at " .. fileRate .. " Hz")
  local frames = math.min(size, #d - data + 1) // (4 * channels)
  local out = {}
  for c = 1, channels do out[c] = {} end
  local p = data
  for i = 1, frames do
    for c = 1, channels do out[c][i], p = string.unpack("<f", d, p) end
  end
  return out, frames
end

local function readParameters(path)
  local values = {}
  for line in io.lines(path) do
    local tag, index, value = line:match("^(%S+) (%d+) (%S+)$")
    values[tag .. " " .. index] = tonumber(value)
  end
  return values
end

local function firstAbove(samples, threshold)
  for i = 1, #samples do
    if math.abs(samples[i]) > threshold then return i - 1 end
  end
end

-- Ardour's export of the drum track against plughost's render of the same loop with the same chunk.
local function checkDrums(folder)
  local exportPath = folder .. "/drums.wav"
  local export, frames = readWav(exportPath)
  local latency = readParameters(folder .. "/parameters.txt")["Latency 0"]
  local reference, referenceFrames = readWav(work .. "/plughost-drums.wav")
  local dry = readWav(work .. "/material/drumloop-float.wav")
  check(#export == 2 and frames == referenceFrames,
    string.format("%s: %d channels, %d frames, as plughost's %d", exportPath, #export, frames, referenceFrames))
  -- The offset Ardour adds, from the first sample that rises above -60 dB in each file. Ardour makes up
  -- for the latency that a track's plug-ins report and exports the master bus aligned to the timeline,
  -- so its export runs ahead of plughost's render by that latency. Drumlet2 reports none: 0 here.
  local onset, referenceOnset = firstAbove(export[1], 1e-3), firstAbove(reference[1], 1e-3)
  if not onset or not referenceOnset then
    check(false, (onset and "plughost's render" or exportPath) .. " is silent")
    return
  end
  local offset = onset - referenceOnset
  check(latency ~= nil and offset == -latency, string.format(
    "offset of Ardour's export against plughost's render: %d samples, for a plug-in latency of %s",
    offset, tostring(latency)))
  local worst, at, changed = 0, 0, 0
  for c = 1, 2 do
    for i = 1, frames do
      local j = i - offset
      local expected = (j >= 1 and j <= referenceFrames) and reference[c][j] or 0
      local difference = math.abs(export[c][i] - expected)
      if difference > worst then worst, at = difference, i - 1 end
      changed = math.max(changed, math.abs(export[c][i] - dry[c][i]))
    end
  end
  check(worst <= 1e-6, string.format("largest difference %.3g at frame %d (at most 1e-6)", worst, at))
  -- The samples of the chunk must have sounded, or the comparison proves little.
  check(changed > 0.1, string.format("the export differs from the dry loop by up to %.3f", changed))
end

-- Where Prickel's spikes must fall, by its sequencer's rules, for the song positions Ardour hands it.
-- Ardour 7 keeps audio time in superclocks (282240000 a second: 6400 per sample at 44.1 kHz) and
-- musical time in ticks (1920 per quarter note: 73500 superclocks at 120 BPM), and hands each block the
-- position of its first sample rounded to the nearest tick. A tick is 11.48 samples here, so a block's
-- position may be up to 5.7 samples early or late and every spike in that block moves with it. A block
-- placed within a tick and a sample (at least 2 samples) of where the last rendered block ended carries
-- on that block's step count, so a step is neither begun twice nor skipped across the two blocks.
local function ardourPosition(sample)
  local ticks = (sample * 6400 + 73500 // 2) // 73500
  return ticks // 1920 + (ticks % 1920) / 1920.0
end

local function expectedSpikes(parameters, frames)
  local function real(index, steps) return math.floor(parameters["Prickel " .. index] * steps + 0.5) end
  local stepsPerBeat = ({16, 12, 8, 6, 4, 3, 2, 1.5, 1})[real(66, 8) + 1]
  local loopLength, offset = 1 + real(64, 31), real(70, 31)
  local swingFactor = parameters["Prickel 67"] * 0.75
  local flamAmount = parameters["Prickel 68"]
  assert(parameters["Prickel 69"] == 0, "the model has no humanize")
  local beatsPerSecond = tempo / 60
  local beatsPerSample = beatsPerSecond / rate
  local samplesPerStep = (rate / beatsPerSecond) / stepsPerBeat
  -- Before the export the engine may have run the plug-in with the transport stopped at position 0,
  -- and then the export's first block, at 0 again, counts as not moving; whether it did is a matter of
  -- timing. The pattern leaves the song's first step empty, so either way that block holds no spike.
  -- Either way a block at position 0 was rendered last, and the second block carries on from it.
  local lastRendered = 0.0
  local tolerance = math.max(2 * beatsPerSample, 1 / 1920 + beatsPerSample)
  local endedPosition = block * beatsPerSample
  local endedCount = math.floor((block - 1) * beatsPerSample * stepsPerBeat)
  local countdown, flamDelay, level, stepBegan = 0, 0, 0, 0
  local spikes = {}
  for start = 0, frames - 1, block do
    local n = math.min(block, frames - start)
    local position = ardourPosition(start)
    if math.abs(lastRendered - position) >= 0.5 * beatsPerSecond * n / rate then
      lastRendered = position
      local counter = math.floor((position - beatsPerSample) * stepsPerBeat)
      local holding = math.abs(position - endedPosition) <= tolerance
      if holding then counter = endedCount end
      for i = 0, n - 1 do
        local s = math.floor((position + i * beatsPerSample) * stepsPerBeat)
        holding = holding and s < counter
        if not holding and s ~= counter then
          counter, stepBegan = s, start + i
          local step = (s + offset) % loopLength
          level = parameters["Prickel " .. step]
          countdown = s % 2 == 1 and math.floor(0.5 * samplesPerStep * swingFactor) + 1 or 1
          flamDelay = parameters["Prickel " .. (32 + step)] >= 0.5 and math.floor(0.5 * samplesPerStep * flamAmount) or 0
        end
        if countdown > 0 then
          countdown = countdown - 1
          if countdown == 0 then
            if level ~= 0 then spikes[#spikes + 1] = {start + i, level, s, start + i - stepBegan} end
            countdown, flamDelay = flamDelay, 0
          end
        end
      end
      endedPosition, endedCount = position + n * beatsPerSample, counter
    end
  end
  return spikes, samplesPerStep
end

local function checkSpikes(exportPath, parametersPath)
  local export, frames = readWav(exportPath)
  local parameters = readParameters(parametersPath)
  local expected, samplesPerStep = expectedSpikes(parameters, frames)
  local found = {}
  local outputsEqual = true
  for i = 1, frames do
    if export[1][i] ~= 0 then found[#found + 1] = {i - 1, export[1][i]} end
    if export[2][i] ~= export[1][i] then outputsEqual = false end
  end
  check(outputsEqual, exportPath .. ": output 2 copies output 1")
  check(#found == #expected, string.format("%d spikes, %d expected", #found, #expected))
  local misplaced, earliest, latest = 0, 0, 0
  -- Ideal: where the spike would fall if the block positions were exact, the step beginning on the
  -- first sample at or past it, followed by the same swing or flam delay.
  print(" step   ideal  Ardour's   found  level")
  for k, spike in ipairs(expected) do
    local ideal = math.ceil(spike[3] * samplesPerStep) + spike[4]
    local got = found[k] or {-1, 0}
    print(string.format("%5d  %6d  %8d  %6d  %.3f", spike[3], ideal, spike[1], got[1], got[2]))
    earliest, latest = math.min(earliest, spike[1] - ideal), math.max(latest, spike[1] - ideal)
    if got[1] ~= spike[1] or got[2] ~= spike[2] then misplaced = misplaced + 1 end
  end
  print(string.format("Ardour's positions move the spikes from %d to %+d samples off the exact grid", earliest, latest))
  check(misplaced == 0, misplaced .. " spikes away from where the rules put them for Ardour's positions")
end

if mode == "drumlet2" then
  checkDrums(work .. "/export1")
elseif mode == "prickel" then
  checkSpikes(work .. "/export1/spikes.wav", work .. "/export1/parameters.txt")
elseif mode == "restore" then
  local before = readParameters(work .. "/export1/parameters.txt")
  local after = readParameters(work .. "/export2/parameters.txt")
  local differ = {}
  for key, value in pairs(before) do
    if after[key] ~= value then differ[#differ + 1] = key end
  end
  table.sort(differ)
  check(#differ == 0, "parameters and Prickel's pattern B the same after reloading"
    .. (#differ > 0 and (": " .. table.concat(differ, ", ")) or ""))
  check(before["PrickelB 1"] ~= 0 and before["PrickelB 37"] == 1, "pattern B holds what was set")
  -- Ardour stores the chunk that the plug-in hands out: the preset with both sample paths.
  check(readFile(work .. "/saved-drumlet2.chunk") == readFile(work .. "/preset.chunk"),
    "the chunk Ardour saved for Drumlet2 is the preset, with both samples")
  checkDrums(work .. "/export2")
  checkSpikes(work .. "/export2/spikes.wav", work .. "/export2/parameters.txt")
else
  error("unknown mode " .. tostring(mode))
end
print(failures == 0 and "all checks passed" or (failures .. " checks failed"))
io.stdout:flush()
os.exit(failures == 0 and 0 or 1)
