/*
 * Assembles a game folder from default-constructed records and the project's own writers, filling
 * in just the tree entries and start position.
 */
#include "support/GameFolder.h"

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"

std::string WriteMinimalGame(const TTempDir& dir, const std::string& name, int startX, int startY) {
    // This write comes first because it also creates the folder that the SaveToFile calls below
    // write into.
    dir.Write(name + "/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Test\n");
    const std::string folder = dir.Str() + name + "/";
    TQorDataBase database;
    database.SaveToFile(folder + "ORV_RT.ldb");
    TQorMapTree tree;
    tree.FindOrAdd(0);
    // Map 1 hangs under entry 0, and TreeOrder lists the parent before the child.
    tree.FindOrAdd(1).ParentId = 0;
    tree.TreeOrder = {0, 1};
    tree.StartPosition.PartyMapId = 1;
    tree.StartPosition.PartyX = startX;
    tree.StartPosition.PartyY = startY;
    tree.SaveToFile(folder + kMapTreeFileName);
    TQorMap map;
    map.SaveToFile(folder + TQorMap::MapFileName(1));
    return dir.Str() + name;
}
