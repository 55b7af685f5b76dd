# ombrelith_layer(TARGET FOLDER): makes FOLDER's headers includable as "FOLDER/..." by TARGET
# and by whatever links TARGET, and by nothing else. Each library gets an include folder of
# its own holding one link, named FOLDER, to the source folder; a library that reaches for a
# header of a layer it does not link fails to compile.
function(ombrelith_layer target folder)
  set(_dir ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${_dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${_dir}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${_dir})
endfunction()
