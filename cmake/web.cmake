# The browser build's libraries, compiled from the sources scripts/web-sources puts into
# build/web-deps/, under the names the desktop build finds Debian's by, so that the target
# lines of the top CMakeLists serve both.
enable_language(C)
# Exceptions carry the game's content and script errors, as on the desktop.
add_compile_options(-fexceptions)
# The <coroutine> shim names the experimental routines; clang 14 warns on every one.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

set(web_deps ${CMAKE_SOURCE_DIR}/build/web-deps)
if(NOT EXISTS ${web_deps}/bullet/.proved OR NOT EXISTS ${web_deps}/sqlite3/sqlite3.c
   OR NOT EXISTS ${web_deps}/freetype/include/ft2build.h)
  message(FATAL_ERROR "${web_deps} is incomplete: run scripts/install-deps web")
endif()

# Header-only libraries: only their own folders, never all of /usr/include.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
foreach(dir nlohmann glm stb)
  file(CREATE_LINK /usr/include/${dir} ${web_include}/${dir} SYMBOLIC)
endforeach()
add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE ${web_include}
  ${CMAKE_SOURCE_DIR}/web/include)
add_library(nlohmann_json::nlohmann_json ALIAS web_headers)
add_library(glm::glm ALIAS web_headers)

add_library(web_stb STATIC ${CMAKE_SOURCE_DIR}/web/stb_implementation.c)
target_link_libraries(web_stb PUBLIC web_headers)
target_compile_options(web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS web_stb)

add_library(web_sqlite STATIC ${web_deps}/sqlite3/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${web_deps}/sqlite3)
target_compile_definitions(web_sqlite PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=0
  SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE)
target_compile_options(web_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS web_sqlite)

file(GLOB_RECURSE bullet_sources ${web_deps}/bullet/src/LinearMath/*.cpp
  ${web_deps}/bullet/src/BulletCollision/*.cpp ${web_deps}/bullet/src/BulletDynamics/*.cpp)
# The *All.cpp files include every other one: a second copy of each. The game uses none of
# multi-bodies, the MLCP solvers, vehicles, characters, GImpact meshes or the world importer:
# leaving them out saves a fifth of the build.
list(FILTER bullet_sources EXCLUDE REGEX
  "(All\\.cpp|/(Featherstone|MLCPSolvers|Vehicle|Character|Gimpact)/.*|btCollisionWorldImporter\\.cpp)$")
add_library(web_bullet STATIC ${bullet_sources})
target_include_directories(web_bullet SYSTEM PUBLIC ${web_deps}/bullet/src)
target_compile_options(web_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS web_bullet)

set(ft ${web_deps}/freetype/src)
add_library(web_freetype STATIC ${ft}/base/ftsystem.c ${ft}/base/ftinit.c ${ft}/base/ftdebug.c
  ${ft}/base/ftbase.c ${ft}/base/ftbbox.c ${ft}/base/ftbitmap.c ${ft}/base/ftglyph.c
  ${ft}/truetype/truetype.c ${ft}/sfnt/sfnt.c ${ft}/smooth/smooth.c ${ft}/autofit/autofit.c
  ${ft}/psnames/psnames.c ${ft}/gzip/ftgzip.c)
target_include_directories(web_freetype SYSTEM PUBLIC ${web_deps}/freetype/include)
target_include_directories(web_freetype PRIVATE ${CMAKE_SOURCE_DIR}/web/freetype)
target_compile_definitions(web_freetype PRIVATE FT2_BUILD_LIBRARY
  "FT_CONFIG_MODULES_H=<ftmodule.h>")
target_compile_options(web_freetype PRIVATE -w)
add_library(PkgConfig::FT ALIAS web_freetype)
