# The window's recycle bin: on Linux the trash stand-in with its dialogs, on
# Windows the shell's delete operation. Included by app/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(trash_deleter STATIC)
if(WIN32)
  target_sources(trash_deleter PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trash_deleter-win32.cc)
else()
  target_sources(trash_deleter PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trash_deleter.cc)
endif()
target_link_libraries(trash_deleter PUBLIC Qt6::Widgets cleanup platform)

if(HTMLLINKCHECK_BUILD_TESTS AND NOT WIN32)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(trash_deleter_tests ${CMAKE_CURRENT_LIST_DIR}/trash_deleter_test.cc)
  set_target_properties(trash_deleter_tests PROPERTIES AUTOMOC ON)
  target_link_libraries(trash_deleter_tests PRIVATE
    trash_deleter trash_test_support test_support Qt6::Test)
  add_test(NAME trash_deleter_tests COMMAND trash_deleter_tests)
  set_tests_properties(trash_deleter_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
