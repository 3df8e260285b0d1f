# Applied to everything in the build tree so that tests, the plug-in module
# and the libraries they load share one runtime.
if(LUMIPANE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(LUMIPANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMIPANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMIPANE_SANITIZE must be empty, address or thread")
endif()
