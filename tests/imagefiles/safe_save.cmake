vtl_gtest(safe_save_tests ${CMAKE_CURRENT_LIST_DIR}/SafeSaveTest.cpp)
target_link_libraries(safe_save_tests PRIVATE vtl_imagefiles)
