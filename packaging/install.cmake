# What `cmake --install` puts where, and the Debian package CPack makes of it. The programs find
# their shipped files relative to bin/ (runtime/shipped_files.h), so any prefix works.
set(SHIPPED_DESTINATION ${CMAKE_INSTALL_DATADIR}/${PACKAGE_NAME})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ffl tavix scrutor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Lookup data, the form's wording and the pictures; their tools and notes stay in the sources.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${SHIPPED_DESTINATION}/data
        FILES_MATCHING PATTERN "*.tsv" PATTERN "*.toml" PATTERN "tools" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bitmaps/ DESTINATION ${SHIPPED_DESTINATION}/bitmaps
        FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg" PATTERN "tools" EXCLUDE)

# The desktop's menu entries and icons of both stations.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tavix.desktop ${CMAKE_CURRENT_LIST_DIR}/scrutor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ffl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ffl)

# Manual pages (kept beside the program each describes) and the package's documents, with the
# version filled in and compressed as Debian expects.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(compressed)
foreach(page ffl/ffl.1 tavix/tavix.1 scrutor/scrutor.1 packaging/changelog)
    get_filename_component(name ${page} NAME)
    configure_file(${PROJECT_SOURCE_DIR}/${page} ${packaging_out}/${name} @ONLY)
    add_custom_command(OUTPUT ${packaging_out}/${name}.gz
                       COMMAND gzip -9nfk ${name}
                       DEPENDS ${packaging_out}/${name}
                       WORKING_DIRECTORY ${packaging_out}
                       COMMENT "Compressing ${name}")
    list(APPEND compressed ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${compressed})
install(FILES ${packaging_out}/ffl.1.gz ${packaging_out}/tavix.1.gz ${packaging_out}/scrutor.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE_NAME})

# The Debian package: library dependencies computed from the programs (dpkg-shlibdeps), plus
# the plug-ins Qt loads at run time, which no program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Firearms Transaction Record maintainers <maintainers@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic Firearms Transaction Record (ATF Form 4473)")
# The extended description; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The firearms side of a pawn-shop and firearms-dealer point-of-sale product:
tavix, the customer station, takes the buyer's answers, certification and
signatures; scrutor, the examiner station, lets an inspector browse the
A & D book and the forms; ffl, the store console, creates the data folder
and drives the stations from the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
include(CPack)
