#pragma once
// The one list of the attack classes: a row per class with every trait the program gives it, in the
// order of the enumeration LAttackClass, whose built-in constants come from here. Each library expands
// the columns it may know: GlobalData the fields, the ward bit, the side and the hit roll
// (AttackClassTraits.h), code/Battle the battle action, code/Rules the target rule and the weights. A
// row that names a battle action class or a target rule nobody wrote does not compile, and data whose
// LAttC.dbf holds a class without a row does not load. Adding a class is its row here, its battle
// action class and, unless it shares one, its target rule.
//
//   X(constant, ward bit, fields read, side, hit roll, battle action, target rule, weights)
//
// - constant: the built-in constant of LAttackClass; the data's LAttC.dbf must hold its text.
// - ward bit: the bit of the class's once-only ward in a unit's entry of the battle record, 0..31 and
//   each class its own. Saved records hold it, so a class keeps its bit.
// - fields read: the fields of GAttacks.dbf that the class's rows supply besides the common ones,
//   joined by |: Power (POWER), Damage (QTY_DAM, dealt at once), LastingDamage (QTY_DAM, dealt round by
//   round), Heal (QTY_HEAL), Level(min, max) (LEVEL in that range), Infinite (INFINITE: the class has
//   a lasting form), Alt (ALT_ATTACK: the class changes shape and fights with that attack); NoField
//   for none.
// - side: Hostile (aims at the other side) or Friendly (at its own).
// - hit roll: Sure (always lands), Rolls (lands by the attack's power) or RollsEarly (as Rolls, but
//   from round 41 on never lands, and a reach over all no longer makes sure of one target).
// - battle action: Name for the class CBatAttackName of code/Battle that acts for the class.
// - target rule: Name for the rule ChoiceRuleName of code/Rules/BattleChoice.cpp by which a computer
//   player picks the class's target; None: the class has no target of its own (as a second attack it
//   goes where the first one goes).
// - weights: the computer players' weights of the class (BattleClassWeights of code/Rules) as
//   designated initializers in parentheses, in the order the structure declares them; what is left
//   out keeps its default.
// clang-format off
#define KY_ATTACK_CLASSES(X)                                                                                 \
    X(L_PARALYZE,          0, Power | Infinite,                 Hostile,  RollsEarly, Paralyze,              \
      Disable,        ({.kind = 30, .targetRank = 2, .targetFactor = 8}))                                    \
    X(L_PETRIFY,           1, Power | Infinite,                 Hostile,  RollsEarly, Petrify,               \
      Disable,        ({.kind = 30, .targetRank = 2, .targetFactor = 8}))                                    \
    X(L_DAMAGE,            2, Power | Damage,                   Hostile,  Rolls,      Damage,                \
      Damage,         ({.kind = 1, .countsAmount = true}))                                                   \
    X(L_DRAIN,             3, Power | Damage,                   Hostile,  Rolls,      Drain,                 \
      Damage,         ({.kind = 1.5, .countsAmount = true}))                                                 \
    X(L_HEAL,              4, Heal,                             Friendly, Sure,       Heal,                  \
      Heal,           ({.kind = 1, .countsAmount = true, .targetRank = 1, .targetFactor = 2}))               \
    X(L_FEAR,              5, Power,                            Hostile,  Rolls,      Fear,                  \
      Fear,           ({.kind = 30}))                                                                        \
    X(L_BOOST_DAMAGE,      6, Level(1, 4) | Infinite,           Friendly, Sure,       BoostDamage,           \
      Boost,          ({.kind = 40}))                                                                        \
    X(L_LOWER_DAMAGE,      7, Power | Level(1, 2) | Infinite,   Hostile,  Rolls,      LowerDamage,           \
      None,           ({.kind = 40}))                                                                        \
    X(L_LOWER_INITIATIVE,  8, Power | Level(1, 1) | Infinite,   Hostile,  Rolls,      LowerInitiative,       \
      None,           ({.kind = 40}))                                                                        \
    X(L_POISON,            9, Power | LastingDamage | Infinite, Hostile,  Rolls,      Poison,                \
      Poison,         ({.asSecond = 1.15, .immunity = 5}))                                                   \
    X(L_FROSTBITE,        10, Power | LastingDamage | Infinite, Hostile,  Rolls,      Frostbite,             \
      Frostbite,      ({.asSecond = 1.15}))                                                                  \
    X(L_REVIVE,           11, Power | Heal,                     Friendly, Rolls,      Revive,                \
      Revive,         ({.asSecond = 3}))                                                                     \
    X(L_DRAIN_OVERFLOW,   12, Power | Damage,                   Hostile,  Rolls,      DrainOverflow,         \
      Damage,         ({.kind = 2, .countsAmount = true}))                                                   \
    X(L_CURE,             13, NoField,                          Friendly, Sure,       Cure,                  \
      Cure,           ({.asSecond = 1.1}))                                                                   \
    X(L_SUMMON,           14, NoField,                          Friendly, Sure,       Summon,                \
      Summon,         ({.kind = 200, .targetRank = 3, .targetFactor = 10}))                                  \
    X(L_DRAIN_LEVEL,      15, Power,                            Hostile,  Rolls,      DrainLevel,            \
      DrainLevel,     ({.kind = 100}))                                                                       \
    X(L_GIVE_ATTACK,      16, NoField,                          Friendly, Sure,       GiveAttack,            \
      GiveAttack,     ({.kind = 50, .targetRank = 5, .targetFactor = 3}))                                    \
    X(L_DOPPELGANGER,     17, Alt,                              Friendly, Sure,       Doppelganger,          \
      Doppelganger,   ({.kind = 100, .kindDefending = 200}))                                                 \
    X(L_TRANSFORM_SELF,   18, Power | Alt,                      Friendly, Sure,       TransformSelf,         \
      TransformSelf,  ({.kind = 100}))                                                                       \
    X(L_TRANSFORM_OTHER,  19, Power | Infinite,                 Hostile,  Rolls,      TransformOther,        \
      TransformOther, ({.kind = 60, .kindAll = 100, .targetRank = 4, .targetFactor = 9}))
// clang-format on

// The constants of the rows, "L_PARALYZE, L_PETRIFY, ...", for the enumeration's list.
#define KY_ATTACK_CLASS_CONSTANT(constant, ...) , constant
#define KY_ATTACK_CLASS_DROP_FIRST(...) KY_ATTACK_CLASS_DROP_FIRST_(__VA_ARGS__)
#define KY_ATTACK_CLASS_DROP_FIRST_(first, ...) __VA_ARGS__
#define KY_ATTACK_CLASS_CONSTANTS KY_ATTACK_CLASS_DROP_FIRST(KY_ATTACK_CLASSES(KY_ATTACK_CLASS_CONSTANT))
