# The page in AIRFIGHT_SITE_DIR: our index.html, airfight.js and airfight.wasm, and
# airfight.data with the content and the font cut down to the characters the game shows.
set(AIRFIGHT_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page is written")
set(site ${AIRFIGHT_SITE_DIR})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The browser's window, input and sound, and the drawing and sound both builds share.
file(GLOB_RECURSE browser_sources CONFIGURE_DEPENDS
  src/platform/browser/*.cpp src/platform/gl/*.cpp src/platform/al/*.cpp)
add_library(airfight_browser STATIC ${browser_sources})
target_link_libraries(airfight_browser PUBLIC airfight_platform PkgConfig::FT PkgConfig::STB)
target_link_libraries(airfight_app PRIVATE airfight_browser)

add_executable(airfight app/web_main.cpp)
target_link_libraries(airfight PRIVATE airfight_app)
set_target_properties(airfight PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
# No threads (a page with them needs special headers from its host), WebGL 2 only.
target_link_options(airfight PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -lopenal -lidbfs.js
  # What the content's loader (airfight-data.js) calls.
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','FS_createPath','FS_createDataFile','addRunDependency','removeRunDependency','ccall','UTF8ToString']")

set(font_source /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
set(font ${CMAKE_BINARY_DIR}/airfight-font.ttf)
file(GLOB_RECURSE shown_sources CONFIGURE_DEPENDS content/*.json src/*.cpp src/*.h app/*.cpp app/*.h)
add_custom_command(OUTPUT ${font}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/web-font ${font_source} ${font}
    ${CMAKE_SOURCE_DIR}/content ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/web-font ${shown_sources}
  COMMENT "Cutting the font down to the characters the game shows")

file(GLOB_RECURSE content_files CONFIGURE_DEPENDS content/*.json)
add_custom_command(OUTPUT ${site}/airfight.data ${site}/airfight-data.js
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${Python3_EXECUTABLE} /usr/share/emscripten/tools/file_packager.py ${site}/airfight.data
    --preload ${CMAKE_SOURCE_DIR}/content@/content ${font}@/fonts/airfight.ttf
    --exclude "*.py" "*.md" --js-output=${site}/airfight-data.js
  DEPENDS ${content_files} ${font}
  COMMENT "Packing the content")

add_custom_command(OUTPUT ${site}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${site}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
add_custom_target(web_page ALL DEPENDS ${site}/index.html ${site}/airfight.data)
