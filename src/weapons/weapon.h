// The six weapon kinds: pictures, sound and firing parameters. Ammunition and
// fire timers live in the soldiers' slots.
#pragma once

#include <cstdint>
#include <string>

#include "weapons/projectile.h"

class Display;
class Game;
class Soldier;
class SoundEffect;
class Sprite;
struct WeaponSlot;

enum WeaponKind : int {
    kLuger = 0,
    kAk47 = 1,
    kSniperRifle = 2,
    kGrenadeLauncher = 3,
    kUzi = 4,
    kFlakCannon = 5,
};

extern const char* const kWeaponNames[6];

// Degrees to radians, as every aim and shot converts them.
constexpr double kRadiansPerDegree = 0.017453292519444445;

class Weapon {
public:
    explicit Weapon(Game* game);
    ~Weapon();
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    void loadGunSprites(Display* display, const std::string& leftFile,
                        const std::string& rightFile);
    void loadProjectileSprite(Display* display, const std::string& file, int width, int height);
    void loadRoundSprite(Display* display, const std::string& file, int width, int height);

    // One shot by soldier s from its slot, when the slot's timer and
    // ammunition allow.
    void fire(Soldier& s, WeaponSlot& slot);

    const Sprite* gunSprite(int facing) const { return facing == 0 ? leftSprite : rightSprite; }
    int ammoPerPickupCount() const { return ammoPerPickup; }
    bool hasUnlimitedAmmo() const { return unlimitedAmmo; }
    int muzzle() const { return muzzleHeight; }

    // The table's values; setters are plain assignments, so the fields are open.
    Sprite* leftSprite = nullptr;
    Sprite* rightSprite = nullptr;
    Sprite* projectileSprite = nullptr;
    Sprite* roundSprite = nullptr;
    Game* game;
    int32_t kind = kCauseNone;  // its WeaponKind: what its shots are put down to
    int ammoPerPickup = 10;
    int fireIntervalBase = 500;
    int fireIntervalRandom = 500;
    int lifetimeBase = 0;
    int lifetimeRandom = 1;
    float speedMin = 0;
    float speedRange = 0;
    float spread = 0;
    float knockback = 0;
    float gravity = 0;
    float trailSpacing = 0;
    int pellets = 1;
    int muzzleHeight = 4;
    bool unlimitedAmmo = false;
    int healthDamage = 0;
    int armourDamage = 0;
    int trailLength = 0;
    bool hitsSoldiers = true;
    PlatformHitCallback onPlatformHit = nullptr;
    SoldierHitCallback onSoldierHit = nullptr;
    ExpireCallback onExpire = nullptr;
    int fireSound = -1;  // a SoundId; none below 0
};

// Creates the six weapons of a Game with the values of the weapon table.
void createWeapons(Game* game, Weapon* weapons[6]);
