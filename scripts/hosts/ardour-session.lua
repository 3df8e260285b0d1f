-- Drives Ardour's headless Lua session tool (ardour7-lua) with the dummy audio
-- backend: makes a session with one MIDI track holding LUMIPANE, rolls the
-- transport, sends MIDI to the track's input as a live MIDI source would
-- (MidiTrack:write_immediate_event), saves, then loads the saved session and
-- saves it again, so that the plug-in state of both files can be compared.
--
--   ardour7-lua ardour-session.lua SESSION_DIR
--
-- SESSION_DIR must not exist. Prints "LUMIPANE ..." lines for the caller.

local dir = arg[1]
assert(dir, "usage: ardour7-lua ardour-session.lua SESSION_DIR")
local name = "lumipane"

local function send(track, bytes)
  local parser = ARDOUR.RawMidiParser()
  local complete = false
  for _, b in ipairs(bytes) do
    complete = parser:process_byte(b)
  end
  assert(complete, "incomplete MIDI message")
  local ok = track:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(),
                                         parser:midi_buffer())
  print("LUMIPANE sent", string.format("%02X", bytes[1]), #bytes, "bytes", ok and "queued" or "refused")
end

-- An R-Format dot page (device 17, the default): 74 bytes, the rows' bits in
-- four groups of 16 bytes (bits 15-11, 10-6, 5-1, then bit 0 as 0x10).
local function dot_page(page, rows)
  local m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, (page + 2) // 2, page % 2 == 0 and 0x00 or 0x40}
  for group = 0, 3 do
    for row = 1, 16 do
      local bits = rows[row] or 0
      local byte
      if group == 0 then byte = (bits >> 11) & 0x1F
      elseif group == 1 then byte = (bits >> 6) & 0x1F
      elseif group == 2 then byte = (bits >> 1) & 0x1F
      else byte = (bits & 1) ~= 0 and 0x10 or 0x00 end
      m[#m + 1] = byte
    end
  end
  local sum = 0
  for i = 6, #m do sum = sum + m[i] end
  m[#m + 1] = (128 - sum % 128) % 128
  m[#m + 1] = 0xF7
  assert(#m == 74)
  return m
end

local session = create_session(dir, name, 48000)
assert(session, "cannot create the session")

-- LUMIPANE_FORMAT=LV2 picks the LV2 edition (ardour-lv2.sh).
local format = os.getenv("LUMIPANE_FORMAT") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local info = ARDOUR.LuaAPI.new_plugin_info("LUMIPANE", format)
assert(not info:isnil(), "LUMIPANE not found (scan it with ardour-vst3-scanner first)")
-- A MIDI track with LUMIPANE as its instrument, as the add-track dialog makes it.
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info,
                                      nil, nil, 1, "LCD", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local plugin = track:the_instrument()
assert(not plugin:isnil(), "the track has no instrument")
print("LUMIPANE loaded", plugin:display_name())

local insert = plugin:to_plugininsert()
local p = insert:plugin(0)
print("LUMIPANE parameters", p:parameter_count())
-- Ardour reads the plug-in's program lists when its preset list is first
-- needed, and maps program changes only after that; a look-up by name reads it.
local preset = p:preset_by_label("Piano 1")
print("LUMIPANE preset", preset and preset.uri or "none", preset and preset.label or "")

Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
print("LUMIPANE rolling", Session:transport_rolling())

local t = track
send(t, {0xB0, 7, 64})    -- CC 7, channel 1
send(t, {0xB1, 11, 100})  -- CC 11, channel 2
sleep(0.5)
-- One at a time: a block's last change of a parameter is the one that counts.
send(t, {0xC0, 5})        -- program 6 on channel 1
sleep(0.3)
send(t, {0xC2, 40})       -- program 41 on channel 3
sleep(0.3)
send(t, {0xCF, 10})       -- program 11 on channel 16
sleep(0.3)
-- Two dot pages, one right after the other.
send(t, dot_page(0, {[1] = 0x8001, [16] = 0xFFFF}))
send(t, dot_page(1, {[8] = 0x0180}))
sleep(1)

Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
Session:save_state("", false, false, false, false, false)
print("LUMIPANE saved")
close_session()

assert(load_session(dir, name), "cannot load the saved session")
print("LUMIPANE reloaded")
Session:save_state("reloaded", false, false, false, false, false)
print("LUMIPANE saved again")
close_session()
