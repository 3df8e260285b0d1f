# Prints what reaches LUMIPANE's engine while a host runs it: every parameter
# change (ID and normalized value) and every event of a block (type 0 note-on,
# 1 SysEx with its size and address bytes, 2 a change placed among events),
# and each state save and restore.
# Reads the Release bundle's symbols; no debug information is needed.
set breakpoint pending on
set pagination off
set print thread-events off
set confirm off
break lumipane::applyParameterChanges
commands
silent
# A block run without a change list (deferred blocks) passes none.
if $rsi != 0 && $rdx > 0
  printf "LUMIPANE change id=0x%x value=%.6f\n", *(unsigned int*)$rsi, *(double*)((char*)$rsi + 8)
end
continue
end
break lumipane::handleBlockEvent
commands
silent
printf "LUMIPANE event type=%d", *(unsigned char*)$rsi
if *(unsigned char*)$rsi == 1
  set $b = *(unsigned char**)((char*)$rsi + 16)
  printf " sysex size=%d bytes=%02X %02X %02X %02X %02X %02X %02X %02X", *(int*)((char*)$rsi + 24), $b[0], $b[1], $b[2], $b[3], $b[4], $b[5], $b[6], $b[7]
end
printf "\n"
continue
end
break lumipane::MainVSTProcessor::setState
commands
silent
printf "LUMIPANE setState\n"
continue
end
break lumipane::MainVSTProcessor::getState
commands
silent
printf "LUMIPANE getState\n"
continue
end
run
