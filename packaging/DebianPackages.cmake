# The Debian packages, one per install component, made by CPack's DEB
# generator from the build folder:
#   cpack --config build/CPackConfig.cmake -G DEB -B OUTPUT_FOLDER
# Their dependencies on system libraries come from dpkg-shlibdeps; the ones
# among the three packages are named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pavo developers")
set(CPACK_PACKAGE_CONTACT "${PAVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL programs library development)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
configure_file(CPackProjectConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(kelt_package libkelt${KELT_SOVERSION})
set(exact "(= ${PROJECT_VERSION})")

# Descriptions: the synopsis, then the long text; CPack indents its lines and
# turns an empty line into the paragraph mark.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME pavo)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION electronics)
# Pavo binds the library by its SONAME at run time, which no linker records;
# Qt's platform plugins are only recommended by Qt, and no window opens
# without one.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${kelt_package} ${exact}, qt6-qpa-plugins")
# The faces the programs map the resources' fonts onto (ui/framework/Application.cpp):
# Corvid's texts are Chinese.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
# The lab's cards reach other PC/SC programs through pcscd's virtual reader.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS "pcscd, vsmartcard-vpcd")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "test bench and demo programs for IC cards, with a virtual card lab
Pavo is a test bench for a multi-protocol card reader: Mifare Classic,
Mifare Plus, Ultralight, contactless and contact CPU cards, ISO 15693
labels, 125 kHz ID cards, memory cards and the reader's own functions.
Corvid demonstrates the file system of a contactless CPU card operating
system: directories, keys, files and an electronic purse.

Both run on libkelt's virtual lab of simulated readers and cards, which
keltlab changes from the command line, keltlab-desk shows live and
kelt-vpcd serves to PC/SC programs through pcscd.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${kelt_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The library loads OpenSSL's crypto library by its soname when a cipher is
# first needed, which no linker records: the package that holds that file on
# the build machine (libssl3 on Debian 12) is named here.
set(kelt_crypto_package libssl3)
get_filename_component(kelt_crypto_folder "${OPENSSL_CRYPTO_LIBRARY}" DIRECTORY)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -S "${kelt_crypto_folder}/libcrypto.so.${OPENSSL_VERSION_MAJOR}"
    OUTPUT_VARIABLE kelt_crypto_owner ERROR_QUIET RESULT_VARIABLE kelt_crypto_found)
  if(kelt_crypto_found EQUAL 0 AND kelt_crypto_owner MATCHES "^([a-z0-9.+-]+)(:[a-z0-9]+)?: ")
    set(kelt_crypto_package ${CMAKE_MATCH_1})
  endif()
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${kelt_crypto_package} (>= ${OPENSSL_VERSION_MAJOR}.0.0)")
# The dynamic loader's cache is rebuilt by dpkg's trigger.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "card reader library with a virtual lab of readers and cards
libkelt gives programs a card reader's functions: opening readers, Mifare
Classic and Plus, Ultralight, ISO 15693 labels, ID cards, contact memory
cards, APDUs to CPU cards. Its default backend is a virtual lab of
simulated readers and cards kept on disk; another backend reaches real
readers through PC/SC.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkelt-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${kelt_package} ${exact}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "card reader library with a virtual lab (development files)
libkelt gives programs a card reader's functions, by default on a virtual
lab of simulated readers and cards kept on disk.

This package holds the headers kelt.h and kelt_lab.h, the pkg-config
file kelt.pc, the CMake package (find_package(kelt) and the target
kelt::kelt) and the kelt(3) manual page.")

include(CPack)
