# Picture view: painting of a very large picture, the magic wand and mask
# rasterisation. The painting part needs the Qt view.
if(TARGET vtl_view)
  add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/view.cpp)
  target_link_libraries(bench_view PRIVATE vtl_view vtl_core benchmark::benchmark)
endif()
