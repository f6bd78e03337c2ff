# Block-wise file edits, inserts, format conversions, click and pop removal
# and the click track: library lv_audioedit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LV_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(LV_SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)

# The metronome click of the resources is made at build time.
add_executable(lv_makeclick ${CMAKE_CURRENT_LIST_DIR}/makeclick.cpp)
set(LV_CLICK_WAV ${CMAKE_CURRENT_BINARY_DIR}/audio/Metronome_beat.wav)
add_custom_command(OUTPUT ${LV_CLICK_WAV}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/audio
  COMMAND lv_makeclick ${LV_CLICK_WAV}
  DEPENDS lv_makeclick
  COMMENT "Making the metronome click")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/audioedit_click.qrc.in
  "<RCC><qresource prefix=\"/\"><file alias=\"audio/Metronome_beat.wav\">${LV_CLICK_WAV}</file></qresource></RCC>\n")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/audioedit_click.qrc.in ${CMAKE_CURRENT_BINARY_DIR}/audioedit_click.qrc COPYONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/audioedit_click.qrc PROPERTIES OBJECT_DEPENDS ${LV_CLICK_WAV})

add_library(lv_audioedit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audioeditresult.h ${CMAKE_CURRENT_LIST_DIR}/editprogress.h
  ${CMAKE_CURRENT_LIST_DIR}/soundfile.cpp ${CMAKE_CURRENT_LIST_DIR}/soundfile.h
  ${CMAKE_CURRENT_LIST_DIR}/audioeditblocks.cpp ${CMAKE_CURRENT_LIST_DIR}/audioeditblocks.h
  ${CMAKE_CURRENT_LIST_DIR}/audioedit.cpp ${CMAKE_CURRENT_LIST_DIR}/audioedit.h
  ${CMAKE_CURRENT_LIST_DIR}/audioinsert.cpp ${CMAKE_CURRENT_LIST_DIR}/audioinsert.h
  ${CMAKE_CURRENT_LIST_DIR}/audioconvert.cpp ${CMAKE_CURRENT_LIST_DIR}/audioconvert.h
  ${CMAKE_CURRENT_LIST_DIR}/clickpopremover.cpp ${CMAKE_CURRENT_LIST_DIR}/clickpopremover.h
  ${CMAKE_CURRENT_LIST_DIR}/clicktrack.cpp ${CMAKE_CURRENT_LIST_DIR}/clicktrack.h
  ${CMAKE_CURRENT_BINARY_DIR}/audioedit_click.qrc
)
target_include_directories(lv_audioedit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lv_audioedit PUBLIC lv_app PkgConfig::LV_SNDFILE Qt5::Core PRIVATE PkgConfig::LV_SAMPLERATE)
# The conversions decode what libsndfile does not read through the audio layer.
if(TARGET lv_audio)
  target_link_libraries(lv_audioedit PRIVATE lv_audio)
  target_compile_definitions(lv_audioedit PRIVATE LV_AUDIOEDIT_HAVE_AUDIO_LAYER)
endif()
lv_register_app_library(lv_audioedit)

if(LV_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/audioedit ${CMAKE_CURRENT_BINARY_DIR}/tests/audioedit)
endif()
