# The user filter's 43-byte files, parsed and run.
add_executable(fuzz_filter ${CMAKE_CURRENT_LIST_DIR}/fuzz_filter.cpp)
target_link_libraries(fuzz_filter PRIVATE vtl_imageproc)
target_link_options(fuzz_filter PRIVATE -fsanitize=fuzzer)
