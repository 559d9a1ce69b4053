# Libraries the platform loads on first use (base/LazyLibrary.h) rather than links: the Unicode
# libraries, the crypto library, the compression library and the picture libraries. Only their headers are compiled against; the file names to load
# are the sonames of the libraries found here, passed to the one source that loads each.

# The soname recorded in `library` (resolved through its links), e.g. "libicuuc.so.72".
function(mirvane_library_soname var library)
  get_filename_component(_real "${library}" REALPATH)
  set(_soname "")
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_real}"
                    OUTPUT_VARIABLE _dump ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND _dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
      set(_soname "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT _soname)
    get_filename_component(_soname "${_real}" NAME)
    message(WARNING "No soname found in ${library}; the run-time load uses ${_soname}")
  endif()
  set(${var} "${_soname}" PARENT_SCOPE)
endfunction()

mirvane_library_soname(MIRVANE_ICU_UC_SONAME "${ICU_UC_LIBRARY}")
mirvane_library_soname(MIRVANE_ICU_I18N_SONAME "${ICU_I18N_LIBRARY}")
mirvane_library_soname(MIRVANE_CRYPTO_SONAME "${OPENSSL_CRYPTO_LIBRARY}")
mirvane_library_soname(MIRVANE_ZLIB_SONAME "${ZLIB_LIBRARY}")
# The picture libraries (libpng, libjpeg-turbo, giflib).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
mirvane_library_soname(MIRVANE_PNG_SONAME "${PNG_LIBRARY}")
mirvane_library_soname(MIRVANE_JPEG_SONAME "${JPEG_LIBRARY}")
mirvane_library_soname(MIRVANE_GIF_SONAME "${GIF_LIBRARY}")
message(STATUS "Loaded on first use: ${MIRVANE_ICU_UC_SONAME}, ${MIRVANE_ICU_I18N_SONAME}, ${MIRVANE_CRYPTO_SONAME}, "
               "${MIRVANE_ZLIB_SONAME}, ${MIRVANE_PNG_SONAME}, ${MIRVANE_JPEG_SONAME}, ${MIRVANE_GIF_SONAME}")

# The class library's loader of the Unicode functions (base/IcuLibrary.cpp); its header includes the
# Unicode headers, so every user of the class library sees them.
target_include_directories(mv_base PUBLIC ${ICU_INCLUDE_DIRS})
target_compile_definitions(mv_base PRIVATE
  MIRVANE_ICU_UC_LIBRARY="${MIRVANE_ICU_UC_SONAME}"
  MIRVANE_ICU_I18N_LIBRARY="${MIRVANE_ICU_I18N_SONAME}")
# The digests (runtime/QALCrypt.cpp) and the compression library's table (runtime/QRLZLibLibrary.cpp, whose
# header includes zlib's).
target_include_directories(mv_runtime PRIVATE ${OPENSSL_INCLUDE_DIR})
target_include_directories(mv_runtime PUBLIC ${ZLIB_INCLUDE_DIRS})
target_compile_definitions(mv_runtime PRIVATE
  MIRVANE_CRYPTO_LIBRARY="${MIRVANE_CRYPTO_SONAME}"
  MIRVANE_ZLIB_LIBRARY="${MIRVANE_ZLIB_SONAME}")
# The driver's certificate stores and certificates (driver/CryptoLibrary.cpp).
target_include_directories(mv_driver PRIVATE ${OPENSSL_INCLUDE_DIR})
target_compile_definitions(mv_driver PRIVATE MIRVANE_CRYPTO_LIBRARY="${MIRVANE_CRYPTO_SONAME}")
# The component library's picture decoders (components/ImageLibraries.cpp, whose header includes the three
# libraries' headers).
target_include_directories(mv_components PUBLIC ${PNG_INCLUDE_DIRS} ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS})
target_compile_definitions(mv_components PRIVATE
  MIRVANE_PNG_LIBRARY="${MIRVANE_PNG_SONAME}"
  MIRVANE_JPEG_LIBRARY="${MIRVANE_JPEG_SONAME}"
  MIRVANE_GIF_LIBRARY="${MIRVANE_GIF_SONAME}")
