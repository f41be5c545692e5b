#include "support/GameFolder.h"

std::string WriteMinimalGame(const TTempDir& dir, const std::string& name) {
    dir.Write(name + "/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Test\n");
    dir.Write(name + "/ORV_RT.lmt");
    dir.Write(name + "/ORV_RT.ldb");
    return dir.Str() + name;
}
