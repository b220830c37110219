# Decoding and encoding one large photo-like picture with the library codecs;
# bench/library_codecs.sh makes the input and sets ImageMagick beside it.
add_executable(bench_library_codecs ${CMAKE_CURRENT_LIST_DIR}/library_codecs.cpp)
target_link_libraries(bench_library_codecs PRIVATE vtl_imagefiles benchmark::benchmark)
