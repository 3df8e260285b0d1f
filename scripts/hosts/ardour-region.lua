-- Records display messages into a MIDI region of a track holding LUMIPANE, then
-- plays the region back, in Ardour's headless Lua session tool (ardour7-lua):
--
--   ardour7-lua ardour-region.lua SESSION_DIR COUNT
--
-- COUNT dot pages (pages 1 to COUNT, each with its number of dots in row 1)
-- are sent a third of a second apart through Ardour's virtual keyboard port,
-- connected to the track's MIDI input, while the track records.
-- "LUMIPANE playback" marks where region playback starts, so that what reaches
-- the plug-in after it (see lumipane-input.gdb) is what the region delivered.

local dir, count = arg[1], tonumber(arg[2] or "3")
assert(dir and count and count >= 1 and count <= 10, "usage: ardour-region.lua SESSION_DIR COUNT")

local function send(port, bytes)
  local parser = ARDOUR.RawMidiParser()
  local complete = false
  for _, b in ipairs(bytes) do complete = parser:process_byte(b) end
  assert(complete, "incomplete MIDI message")
  return port:write(parser:midi_buffer(), parser:buffer_size(), 0)
end

-- An R-Format dot page for device 17: row 1 holds `dots` dots from the left.
local function dot_page(page, dots)
  local row1 = (0xFFFF << (16 - dots)) & 0xFFFF
  local m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, (page + 2) // 2, page % 2 == 0 and 0x00 or 0x40}
  local groups = {(row1 >> 11) & 0x1F, (row1 >> 6) & 0x1F, (row1 >> 1) & 0x1F, (row1 & 1) << 4}
  for group = 1, 4 do
    for row = 1, 16 do m[#m + 1] = row == 1 and groups[group] or 0 end
  end
  local sum = 0
  for i = 6, #m do sum = sum + m[i] end
  m[#m + 1] = (128 - sum % 128) % 128
  m[#m + 1] = 0xF7
  return m
end

assert(create_session(dir, "region", 48000), "cannot create the session")
-- LUMIPANE_FORMAT=LV2 picks the LV2 edition (ardour-lv2.sh).
local format = os.getenv("LUMIPANE_FORMAT") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local info = ARDOUR.LuaAPI.new_plugin_info("LUMIPANE", format)
assert(not info:isnil(), "LUMIPANE not found")
local track = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                     ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info,
                                     nil, nil, 1, "LCD", ARDOUR.PresentationInfo.max_order,
                                     ARDOUR.TrackMode.Normal, true, false):front()

local keyboard = AudioEngine:get_port_by_name("x-virtual-keyboard"):to_asyncmidiport()
assert(not keyboard:isnil(), "no virtual keyboard port")
local input = track:input():nth(0)
input:disconnect_all()
assert(AudioEngine:connect("x-virtual-keyboard", input:name()) == 0, "cannot connect the input")
print("LUMIPANE input", input:name(), "from x-virtual-keyboard")

track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
print("LUMIPANE recording", Session:actively_recording())
for page = 0, count - 1 do
  print("LUMIPANE sent page", page + 1, send(keyboard, dot_page(page, page + 1)))
  sleep(0.34)
end
sleep(0.5)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
Session:disable_record(false, false)

local regions = 0
for r in track:playlist():region_list():iter() do
  regions = regions + 1
  print("LUMIPANE region", r:name(), "position", r:position():samples(), "length",
        r:length():samples(), "muted", r:muted())
end
print("LUMIPANE regions", regions)

-- Two notes added to the region show that playback reaches the plug-in at all.
for r in track:playlist():region_list():iter() do
  local model = r:to_midiregion():model()
  local diff = model:new_note_diff_command("notes")
  for beat = 0, 1 do
    diff:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats(beat, 0), Temporal.Beats(0, 480), 60, 100))
  end
  model:apply_command(Session, diff)
end
Session:save_state("", false, false, false, false, false)

Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
print("LUMIPANE playback")
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(count * 0.34 + 2)
print("LUMIPANE played to", Session:transport_sample(), "rolling", Session:transport_rolling())
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
print("LUMIPANE done")
close_session()
