# One CTest per parity world: the peer runs the world against the helper in its parity mode.
# Worlds listed in _disabled wait for engine operations that are not finished yet.
find_program(PEMBLIT_NODE node)
set(_worlds_dir ${CMAKE_CURRENT_LIST_DIR})
set(_peer ${CMAKE_SOURCE_DIR}/tools/parity-peer.js)
set(_disabled)
if(EXISTS ${_worlds_dir}/disabled.txt)
  file(STRINGS ${_worlds_dir}/disabled.txt _disabled REGEX "^[a-z0-9-]+")
  list(TRANSFORM _disabled REPLACE " .*" "")
endif()

if(PEMBLIT_NODE)
  file(GLOB _world_files CONFIGURE_DEPENDS ${_worlds_dir}/*.jsonl)
  foreach(_world ${_world_files})
    get_filename_component(_name ${_world} NAME_WE)
    add_test(NAME parity-${_name} COMMAND ${PEMBLIT_NODE} ${_peer} $<TARGET_FILE:PemblitHelper> ${_world})
    set_tests_properties(parity-${_name} PROPERTIES TIMEOUT 60 LABELS parity)
    if(_name IN_LIST _disabled)
      set_tests_properties(parity-${_name} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endif()

# Values of PEMBLIT_PARITY_WORLD that name no usable FIFOs: status 2 and the message.
set(_bad_worlds "one-path" "/nonexistent/a:/nonexistent/b" "a:b:c")
set(_index 0)
foreach(_value ${_bad_worlds})
  math(EXPR _index "${_index} + 1")
  add_test(NAME parity-unusable-fifos-${_index}
           COMMAND sh -c "PEMBLIT_PARITY_WORLD='${_value}' \"$0\" 2>&1 </dev/null; echo \"status $?\""
                   $<TARGET_FILE:PemblitHelper>)
  set_tests_properties(parity-unusable-fifos-${_index} PROPERTIES TIMEOUT 10 LABELS parity
    PASS_REGULAR_EXPRESSION "^PEMBLIT_PARITY_WORLD names no usable FIFOs\nstatus 2\n$")
endforeach()
