# Tests of the user database and the login form. Included from tests/app/CMakeLists.txt.
vtl_gtest(userdb_tests ${CMAKE_CURRENT_LIST_DIR}/UserDatabaseTest.cpp)
# The engine itself, to make files with schemas the layer never writes.
target_link_libraries(userdb_tests PRIVATE vtl_userdb PkgConfig::SQLCIPHER)
# The tool is run as users run it, from the test's current directory.
add_dependencies(userdb_tests vistranel-makedb)
target_compile_definitions(userdb_tests PRIVATE VTL_MAKEDB="$<TARGET_FILE:vistranel-makedb>")

if(VTL_GUI)
  vtl_qtest(power_form_tests ${CMAKE_CURRENT_LIST_DIR}/PowerFormTest.cpp)
  target_link_libraries(power_form_tests PRIVATE vtl_power)
endif()
