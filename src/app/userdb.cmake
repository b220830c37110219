# The user database (Qt-free), the login form on top of it, and the tool that
# makes an empty database. Included from src/app/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
# GLOBAL so the tests, in another directory, link the same imported targets.
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET GLOBAL sqlcipher)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET GLOBAL libcrypto)

add_library(vtl_userdb STATIC ${CMAKE_CURRENT_LIST_DIR}/UserDatabase.cpp)
target_include_directories(vtl_userdb PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vtl_userdb PRIVATE PkgConfig::SQLCIPHER PkgConfig::LIBCRYPTO)
vtl_qt_free(vtl_userdb)

add_executable(vistranel-makedb ${CMAKE_CURRENT_LIST_DIR}/MakeDb.cpp)
target_link_libraries(vistranel-makedb PRIVATE vtl_userdb)
install(TARGETS vistranel-makedb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(VTL_GUI)
  add_library(vtl_power STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PowerForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PowerForm.h
  )
  target_include_directories(vtl_power PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vtl_power PUBLIC Qt6::Widgets vtl_userdb)
endif()
