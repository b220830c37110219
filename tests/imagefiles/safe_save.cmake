vtl_gtest(safe_save_tests ${CMAKE_CURRENT_LIST_DIR}/SafeSaveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MappedLoadTest.cpp)
target_link_libraries(safe_save_tests PRIVATE vtl_imagefiles)
