# The support assistant: business answers from the tenant's own books, the
# product help, voice replies made on this machine, and problem reports.
qpos_service_area()
# The help text is kept as plain Spanish in help_es.txt and compiled in, so
# the service needs no file beside it at run time.
file(READ ${CMAKE_CURRENT_LIST_DIR}/help_es.txt _qpos_assistant_help)
set(_qpos_assistant_help_dir ${CMAKE_CURRENT_BINARY_DIR}/assistant_generated)
file(WRITE ${_qpos_assistant_help_dir}/assistant_help_text.inc.new "R\"qpos_help(${_qpos_assistant_help})qpos_help\"\n")
file(COPY_FILE ${_qpos_assistant_help_dir}/assistant_help_text.inc.new ${_qpos_assistant_help_dir}/assistant_help_text.inc
     ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/help_es.txt)
target_include_directories(qpos_service PRIVATE ${_qpos_assistant_help_dir})
if(QPOS_BENCH)
  add_executable(assistant_bench ${CMAKE_CURRENT_LIST_DIR}/assistant_bench.cpp)
  target_link_libraries(assistant_bench PRIVATE qpos_service)
endif()
