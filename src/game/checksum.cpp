/*
 * Folds the state of a match into one 32-bit hash by feeding its fields, in a fixed order, through
 * a single running value. Numbers go in as four bytes each, floats by their bit pattern, and
 * pointers as positions in the lists they point into. worldChecksum starts with the random
 * generator, then walks the lists through the add helpers and ends with the flag, round and
 * settings. The order of these calls is part of the result: moving, adding or dropping one changes
 * the checksums, so values saved before no longer match.
 */
#include "game/checksum.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/game.h"
#include "game/platform.h"

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

struct Fnv {
    uint32_t h = kFnvOffset;
    void bytes(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // The xor comes before the multiply, and the product wraps modulo 2^32, which is well
        // defined for uint32_t. Reading through unsigned char keeps bytes from 0x80 up from being
        // sign-extended into the hash.
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    }
    void u32(uint32_t v) {
        // Shifts fix the byte order, low byte first, whatever the machine's own: 0x01020304 goes
        // in as 04 03 02 01.
        const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                    uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) {
        uint32_t bits;
        // Copies the bit pattern without breaking the aliasing rules. Equality is therefore bit
        // for bit: 0.0 and -0.0 compare equal as floats but hash differently.
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void flag(bool v) { u32(v ? 1 : 0); }
};

// The index of a soldier among the living ones, or -1.
int32_t soldierIndex(const Game& game, const Soldier* s) {
    if (!s) return -1;
    int32_t i = 0;
    // Only game.soldiers is searched, so a pointer to a soldier in respawnQueue gives -2. The
    // pointer is compared, never read through.
    for (const Soldier& other : game.soldiers) {
        if (&other == s) return i;
        ++i;
    }
    return -2;  // names a soldier that is not in the world
}

int32_t platformIndex(const Game& game, const Platform* p) {
    if (!p) return -1;
    int32_t i = 0;
    // This list holds pointers, so the element itself is compared and not its address. The list
    // order counts: the third platform gives 2.
    for (const Platform* other : game.platforms()) {
        if (other == p) return i;
        ++i;
    }
    return -2;
}

int32_t spawnerIndex(const Game& game, const ItemSpawner* sp) {
    if (!sp) return -1;
    int32_t i = 0;
    for (const ItemSpawner& other : game.itemSpawners) {
        if (&other == sp) return i;
        ++i;
    }
    return -2;
}

void addSoldier(Fnv& f, const Game& game, const Soldier& s) {
    f.i32(soldierIndex(game, s.botTarget));
    f.i32(s.team);
    f.f32(s.x);
    f.f32(s.y);
    f.f32(s.runSpeed);
    f.f32(s.vy);
    f.f32(s.gravity);
    f.flag(s.dead);
    f.flag(s.isPlayer1);
    f.flag(s.isPlayer2);
    f.i32(s.humanSlot);
    f.flag(s.blocked);
    f.flag(s.roundWinner);
    f.f32(s.jumpSpeed);
    f.f32(s.aimAngle[0]);
    f.f32(s.aimAngle[1]);
    f.i32(s.frags);
    f.i32(s.botMode);
    f.u32(s.botDecisionTime);
    f.i32(s.botDirection);
    f.i32(soldierIndex(game, s.killer));
    f.i32(s.health);
    f.i32(s.armourPoints);
    f.i32(s.helmetPoints);
    f.i32(s.edgeHit);
    f.flag(s.airborne);
    f.flag(s.hasHelmet);
    f.flag(s.hasHead);
    f.flag(s.hasArmour);
    f.flag(s.hasJetpack);
    f.u32(s.jetBurnUntil);
    f.f32(s.jetFuel);
    f.flag(s.jetFiring);
    f.flag(s.running);
    f.i32(platformIndex(game, s.standingOn));
    f.i32(s.facing);
    f.i32(s.animClock);
    f.u32(s.headLostTime);
    f.u32(s.spawnTime);
    f.i32(s.currentWeapon);
    for (const WeaponSlot& slot : s.slots) {
        f.u32(slot.nextFireTime);
        f.i32(slot.ammo);
        f.flag(slot.owned);
    }
}

void addProjectile(Fnv& f, const Game& game, const Projectile& p) {
    f.f32(p.x);
    f.f32(p.y);
    f.f32(p.vx);
    f.f32(p.vy);
    f.f32(p.gravity);
    f.f32(p.knockback);
    f.flag(p.hitsSoldiers);
    f.flag(p.expiryCallbackEnabled);
    f.i32(p.trailLength);
    f.i32(p.armourDamage);
    f.i32(p.healthDamage);
    f.flag(p.stopsAtSoldier);
    f.f32(p.trailSpacing);
    f.i32(soldierIndex(game, p.owner));
    f.i32(spawnerIndex(game, p.spawner));
    f.u32(p.expiryTime);
    // Which behaviour it has, without the callbacks' addresses.
    f.flag(p.onPlatformHit != nullptr);
    // Only set or unset goes in; two different callbacks both count as 1.
    f.flag(p.onSoldierHit != nullptr);
    f.flag(p.onExpire != nullptr);
    f.flag(p.sprite != nullptr);
}

}  // namespace

uint32_t worldChecksum(const Game& game) {
    Fnv f;
    // The 64-bit state goes in as two halves, low half first, since u32 would cut off the upper
    // one.
    const uint64_t rng = game.core.random.state();
    f.u32(uint32_t(rng));
    f.u32(uint32_t(rng >> 32));

    // The count marks where one list ends and the next begins: three living soldiers and one
    // waiting differ from two and two, even if the four records are the same.
    f.u32(uint32_t(game.soldiers.size()));
    for (const Soldier& s : game.soldiers) addSoldier(f, game, s);
    f.u32(uint32_t(game.respawnQueue.size()));
    for (const Soldier& s : game.respawnQueue) addSoldier(f, game, s);
    f.u32(uint32_t(game.projectiles.size()));
    for (const Projectile& p : game.projectiles) addProjectile(f, game, p);
    f.u32(uint32_t(game.itemSpawners.size()));
    for (const ItemSpawner& sp : game.itemSpawners) {
        f.f32(sp.x);
        f.f32(sp.y);
        f.i32(sp.itemType);
        f.i32(sp.period);
        f.u32(sp.lastTime);
        f.flag(sp.active);
    }

    f.f32(game.flagPos.x);
    f.f32(game.flagPos.y);
    f.f32(game.flagHome.x);
    f.f32(game.flagHome.y);
    f.i32(soldierIndex(game, game.flagCarrier));
    f.f32(game.capturePoint.x);
    f.f32(game.capturePoint.y);
    for (int32_t score : game.teamScores) f.i32(score);

    f.i32(soldierIndex(game, game.roundWinner));
    f.u32(game.roundEndTime);
    f.u32(game.lastSpawnTime);
    f.u32(game.messageEndTime);
    f.bytes(game.messageText.data(), game.messageText.size());
    // The length follows the characters, so an empty message still adds a zero.
    f.u32(uint32_t(game.messageText.size()));
    for (const HumanSlot& h : game.humans) {
        f.flag(h.joined);
        f.i32(soldierIndex(game, h.soldier));
    }
    f.i32(game.maxClients());
    f.i32(game.fragLimit());
    f.i32(game.fragsPerCapture());
    f.i32(game.view.left);
    f.i32(game.view.top);
    return f.h;
}

std::string checksumText(uint32_t checksum) {
    // Eight digits and the closing zero; 0xBEEF becomes 0000BEEF.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", checksum);
    return text;
}
