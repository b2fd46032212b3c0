# The Debian binary package (scripts/package): CPack's DEB generator over the same install
# rules as `cmake --install`, with Depends computed by dpkg-shlibdeps. Configure with
# VELMORA_PACKAGE_DEB=ON and CMAKE_INSTALL_PREFIX=/usr, then run `cpack -G DEB`.
option(VELMORA_PACKAGE_DEB "Install the Debian package's documentation files (copyright, changelog)" OFF)
if(VELMORA_PACKAGE_DEB)
  set(deb_doc ${CMAKE_INSTALL_DATADIR}/doc/velmora)
  # Debian wants its changelog and the man pages compressed reproducibly (no name, no time).
  set(deb_changelog ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${deb_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${deb_changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(deb-changelog ALL DEPENDS ${deb_changelog})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${deb_doc})
  install(FILES ${deb_changelog} DESTINATION ${deb_doc})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME velmora)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmora developers <packages@velmora.org>")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio-CD ripper and MP3 encoder")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmora.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The desktop's opener starts the browser for Help and the file manager for the output folder.
# Qt finds the X11 and Wayland platform plugins there; the libraries alone do not pull them in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# CPack puts the summary as the synopsis and indents every line below by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora reads the digital audio of an audio CD's tracks with drive-type
specific SCSI commands, writes it as WAV, optionally normalizes it, encodes
it to MP3 and tags the files with ID3 version 1 and 2 tags, naming and
placing them by a rule of your own. Track names come from the local disc
database, from CDDB or are typed in the window.

It also encodes WAV files, decodes MP3 files with its own decoder,
normalizes WAV files and plays discs. Disc images (CUE sheets with BIN or
WAV files) are ripped through virtual drives. The package holds the window
program velmora, the command-line program velmora-cli, the virtual drive
command corvane-drive and the file-manager action corvane-shell.")
include(CPack)
