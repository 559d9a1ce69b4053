// Where the tests find what lies in the source folder (fixtures, pictures, certificates), whatever
// folder they run in. The folder comes from one source generated into the build folder
// (cmake/Subsystems.cmake), so that no test source is compiled with a path of its checkout and the
// compiler cache serves their objects to every checkout of the project.
#pragma once

namespace mirvanetest {

/// The project's source folder: absolute, without a trailing slash.
const char* SourceDir();

}  // namespace mirvanetest
