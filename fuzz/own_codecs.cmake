# One libFuzzer target per reader of our own coders (icons and cursors share one).
foreach(_fmt bmp gif pcx tga pnm ico)
  add_executable(fuzz_${_fmt} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${_fmt}.cpp)
  target_link_libraries(fuzz_${_fmt} PRIVATE vtl_imagefiles)
  target_link_options(fuzz_${_fmt} PRIVATE -fsanitize=fuzzer)
endforeach()
