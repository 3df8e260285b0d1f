# Prints each time the engine's record is saved or restored, whichever edition
# runs it (used with lumipane-input.gdb, which starts the program).
set breakpoint pending on
break lumipane::saveState
commands
silent
printf "LUMIPANE saveState\n"
continue
end
break lumipane::loadState
commands
silent
printf "LUMIPANE loadState\n"
continue
end
