# What `cmake --install` puts where, and the Debian package (cpack -G DEB).
#
# The library (versioned soname), its header, a pkg-config file and a CMake package config;
# the tarn5 program; the CUPS filter in CUPS's filter folder and the PPD where CUPS's driver
# daemon finds PPDs; the driver's own files (message texts, instruction pages) under the
# folder that the filter names as the driver's system directory (the colour module installs
# itself and its profiles, colourmodule/), and again in ${datadir}/tarn5um/driver, the
# copies the library falls back on. CUPS's folders below /usr are taken relative to the
# prefix, so that a staging prefix keeps them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)


execute_process(COMMAND cups-config --serverbin OUTPUT_VARIABLE _serverbin
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _serverbin)
  set(_serverbin "/usr/lib/cups")
endif()
string(REGEX REPLACE "^/usr/" "" TARN5_CUPS_FILTER_DIR "${_serverbin}/filter")
set(TARN5_PPD_DIR "share/ppd/tarn5")

target_include_directories(tarn5um INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS tarn5um EXPORT tarn5umTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/include/tarn5um.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)
install(EXPORT tarn5umTargets NAMESPACE tarn5um:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarn5um
        COMPONENT dev)
file(WRITE ${CMAKE_BINARY_DIR}/tarn5umConfig.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/tarn5umTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tarn5umConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tarn5umConfig.cmake ${CMAKE_BINARY_DIR}/tarn5umConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarn5um COMPONENT dev)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tarn5um.pc.in ${CMAKE_BINARY_DIR}/tarn5um.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tarn5um.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

if(TARGET tarn5)
  install(TARGETS tarn5 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
if(TARGET rastertotarn5)
  # cupsd runs only root-owned filters that no one else may write.
  install(TARGETS rastertotarn5 RUNTIME DESTINATION ${TARN5_CUPS_FILTER_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                      WORLD_EXECUTE
          COMPONENT runtime)
endif()
if(TARGET tarn5_ppd)
  install(FILES ${CMAKE_BINARY_DIR}/ppd/tarn5.ppd DESTINATION ${TARN5_PPD_DIR} COMPONENT runtime)
endif()

# The driver's files: message texts and instruction pages in its driver folder, where the
# library looks for them (the colour module installs itself and its profiles).
file(GLOB _driver_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/driver/*.dat
     ${CMAKE_SOURCE_DIR}/driver/*.hlp)
if(_driver_files)
  install(FILES ${_driver_files} DESTINATION ${TARN5_SYSTEM_DIR}/spool/drivers/w32x86/3
          COMPONENT runtime)
  install(FILES ${_driver_files} DESTINATION ${TARN5_INSTALLED_DRIVER_DIR} COMPONENT runtime)
endif()
install(DIRECTORY DESTINATION ${TARN5_SYSTEM_DIR}/overlays COMPONENT runtime)
# The colour-matching record names its profiles in the system directory's color folder, so that
# a job that asks for colour matching has its transform there too.
install(FILES ${CMAKE_SOURCE_DIR}/colourmodule/profiles/qvicc.icm
        DESTINATION ${TARN5_SYSTEM_DIR}/color COMPONENT colour)
install(FILES ${CMAKE_SOURCE_DIR}/colourmodule/profiles/srgb.icm
        DESTINATION ${TARN5_SYSTEM_DIR}/color RENAME "sRGB Color Space Profile.icm"
        COMPONENT colour)

set(CPACK_PACKAGE_NAME "tarn5um")
set(CPACK_PACKAGE_VENDOR "tarn5um")
set(CPACK_PACKAGE_CONTACT "tarn5um developers <tarn5um@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver back end and CUPS filter for the tarn5 colour laser printer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
# The driver's system directory lies outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups, cups-filters, ghostscript")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
