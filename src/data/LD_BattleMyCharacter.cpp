/*
 * Lays out battler animation sets: a set owns a list of poses and a list of weapon graphics, and
 * each entry describes its own fields. Clearing a set builds both lists at full length and names
 * the first poses, so a lookup by position finds an entry even in a new set.
 */
#include "data/LD_BattleMyCharacter.h"

#include <array>

namespace {

// Names of the first twelve poses, in pose order.
constexpr std::array<const char*, 12> kPoseNames = {
    "\xb1\xe2\xba\xbb\xb5\xbf\xc0\xdb\x28\xb4\xeb\xb1\xe2\x29", // 기본동작(대기)
    "\xbf\xc0\xb8\xa5\xbc\xd5\x20\xb0\xf8\xb0\xdd",             // 오른손 공격
    "\xbf\xde\xbc\xd5\x20\xb0\xf8\xb0\xdd",                     // 왼손 공격
    "\xc6\xaf\xbc\xf6\x20\xb1\xe2\xb4\xc9",                     // 특수 기능
    "\xbb\xe7\xb8\xc1",                                         // 사망
    "\xb5\xa5\xb9\xcc\xc1\xf6",                                 // 데미지
    "\xbb\xf3\xc5\xc2\x20\xc0\xcc\xbb\xf3",                     // 상태 이상
    "\xb9\xe6\xbe\xee",                                         // 방어
    "\xb0\xc8\xb1\xe2\x28\xc1\xc2\x29",                         // 걷기(좌)
    "\xb0\xc8\xb1\xe2\x28\xbf\xec\x29",                         // 걷기(우)
    "\xbd\xc2\xb8\xae",                                         // 승리
    "\xbe\xc6\xc0\xcc\xc5\xdb",                                 // 아이템
};

} // namespace

TQorBattleMyCharacterItem::TQorBattleMyCharacterItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorBattleMyCharacterItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "FileName", FileName, true);
    d.Integer(3, "Index", Index, 0);
    d.Integer(4, "AnimationType", AnimationType, 0);
    d.Integer(5, "AnimationId", AnimationId, 1);
}

TQorCBAWeaponItem::TQorCBAWeaponItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorCBAWeaponItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "FileName", FileName, true);
    d.Integer(3, "Index", Index, 0);
}

// Poses and Weapons are already constructed when this body runs, so Clear can fill them.
TQorAnimation2Item::TQorAnimation2Item(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimation2Item::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Integer(2, "Speed", Speed, 20);
    d.Catalog(10, "Poses", Poses);
    d.Catalog(11, "Weapons", Weapons);
}

void TQorAnimation2Item::Clear() {
    TCatalogItem::Clear();
    // The poses have to exist before the loop below can name them.
    Poses.Fill(kPoseCount);
    for (size_t n = 0; n < kPoseNames.size(); ++n) {
        // Positions count from 0, so the first name goes to the first pose. The result is used
        // without a null check, which relies on kPoseNames being no longer than kPoseCount: 12
        // against 32.
        Poses.ItemAt(static_cast<int>(n))->Name = kPoseNames[n];
    }
    Weapons.Fill(kWeaponCount);
}
