# The product tree that `cmake --install <build> --prefix <dir>` lays out: the programs
# in bin/, the message files in lang/, the toolkit's and the console's run-time files,
# okuc's help, and the daemon's default settings, so that okumend runs from <dir>
# with OKUMEN_DIR=<dir>.
set(_oku_programs okumend okuadmin okupsys okuc xokumen nlpprobe okuboot)
foreach(_p IN LISTS _oku_programs)
  if(TARGET ${_p})
    install(TARGETS ${_p} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/lang/ DESTINATION lang FILES_MATCHING PATTERN "*.lang")
if(TARGET okuc_help)
  install(FILES ${CMAKE_BINARY_DIR}/cmdline/help/okucgb.hlp ${CMAKE_BINARY_DIR}/cmdline/help/okucgb.ihl DESTINATION okuc)
endif()
foreach(_d gui xokumen)
  if(EXISTS ${CMAKE_BINARY_DIR}/product/${_d})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/product/${_d}/ DESTINATION ${_d})
  endif()
endforeach()
# The daemon trusts root-only settings only in a file that no one else may write.
install(FILES ${CMAKE_SOURCE_DIR}/daemon/etc/okumend.cfg ${CMAKE_SOURCE_DIR}/daemon/etc/services
  DESTINATION etc PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY DESTINATION etc/plugin)
foreach(_d log tmp home okuboot okumend/okufs)
  install(DIRECTORY DESTINATION ${_d})
endforeach()
