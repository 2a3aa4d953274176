// The game-state records against the 1995 field table: every member's offset in the
// 1995 image (with its width there) and its offset in memory. The packed columns are
// data for the layout conversion and the regression field names; the test checks that
// they chain without gaps or overlaps, so a transcription slip shows up here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "engine/shell/core/game_state.h"

namespace {

struct LayoutRow {
  const char* member;        // member path, as the 1995 field table writes it
  std::size_t packedOffset;  // in the 1995 image of the record
  std::size_t packedWidth;   // bytes in the 1995 image (the whole array for arrays)
  std::size_t memoryOffset;  // in memory, from the field table
  std::size_t actualOffset;  // offsetof here
  std::size_t actualWidth;   // sizeof here
};

#define ROW(Record, member, packed, width, memory)                          \
  LayoutRow {                                                               \
    #member, packed, width, memory, offsetof(Record, member),               \
        sizeof(std::declval<Record&>().member)                              \
  }

const LayoutRow kGameStateRows[] = {
    ROW(GameStateBlock, stub0, 0, 4, 0),
    ROW(GameStateBlock, dword_0x4, 4, 4, 4),
    ROW(GameStateBlock, dword_0x8, 8, 4, 8),
    ROW(GameStateBlock, LevelIndex_0xc, 12, 2, 12),
    ROW(GameStateBlock, NumberOfPlayers_0xe, 14, 2, 14),
    ROW(GameStateBlock, array_0x10, 16, 29, 16),
    ROW(GameStateBlock, dword_0x2d, 45, 4, 45),
    ROW(GameStateBlock, word_0x31, 49, 2, 49),
    ROW(GameStateBlock, word_0x33, 51, 2, 51),
    ROW(GameStateBlock, dword_0x35, 53, 4, 53),
    ROW(GameStateBlock, array_0x39, 57, 508, 57),
    ROW(GameStateBlock, maptypeMusic_0x235, 565, 4, 565),
    ROW(GameStateBlock, byte_0x239, 569, 1, 569),
    ROW(GameStateBlock, dword_0x23a, 570, 4, 570),
    ROW(GameStateBlock, dword_0x23e, 574, 4, 574),
    ROW(GameStateBlock, dword_0x242, 578, 4, 578),
    ROW(GameStateBlock, pointers_0x246, 582, 4000, 582),
    ROW(GameStateBlock, dword_0x11e6, 4582, 4, 8582),
    ROW(GameStateBlock, dword_0x11EA, 4586, 4000, 8586),
    ROW(GameStateBlock, m_GameSettings.m_Graphics.m_wReflections, 8586, 1, 16586),
    ROW(GameStateBlock, m_GameSettings.m_Graphics.m_wShadows, 8587, 1, 16587),
    ROW(GameStateBlock, m_GameSettings.m_Graphics.m_wSky, 8588, 1, 16588),
    ROW(GameStateBlock, m_GameSettings.m_Graphics.m_wViewPortSize, 8589, 1, 16589),
    ROW(GameStateBlock, m_GameSettings.m_Display.m_wMiniMap, 8590, 1, 16590),
    ROW(GameStateBlock, m_GameSettings.m_Display.m_wTopBar, 8591, 1, 16591),
    ROW(GameStateBlock, m_GameSettings.m_Display.m_uiScreenSize, 8592, 1, 16592),
    ROW(GameStateBlock, m_GameSettings.m_Display.xxxx_0x2191, 8593, 1, 16593),
    ROW(GameStateBlock, m_GameSettings.str_0x2192.xxxx_0x2192, 8594, 1, 16594),
    ROW(GameStateBlock, m_GameSettings.str_0x2192.xxxx_0x2193, 8595, 1, 16595),
    ROW(GameStateBlock, m_GameSettings.str_0x2192.m_wResolution, 8596, 1, 16596),
    ROW(GameStateBlock, m_GameSettings.str_0x2192.shadows_0x2195, 8597, 1, 16597),
    ROW(GameStateBlock, m_GameSettings.str_0x2196.m_wDynamicLighting, 8598, 1, 16598),
    ROW(GameStateBlock, m_GameSettings.str_0x2196.setting_0x2197, 8599, 1, 16599),
    ROW(GameStateBlock, m_GameSettings.str_0x2196.transparency_0x2198, 8600, 1, 16600),
    ROW(GameStateBlock, m_GameSettings.str_0x2196.flat_0x2199, 8601, 1, 16601),
    ROW(GameStateBlock, dword_0x219A, 8602, 4, 16602),
    ROW(GameStateBlock, dword_0x219E, 8606, 4, 16606),
    ROW(GameStateBlock, dword_0x21A2, 8610, 4, 16610),
    ROW(GameStateBlock, dword_0x21A6, 8614, 4, 16614),
    ROW(GameStateBlock, str_0x21AA.creflections_0x21AA, 8618, 1, 16618),
    ROW(GameStateBlock, str_0x21AA.cshadows_0x21AB, 8619, 1, 16619),
    ROW(GameStateBlock, str_0x21AA.csky_0x21AC, 8620, 1, 16620),
    ROW(GameStateBlock, str_0x21AA.calter_0x21AD, 8621, 1, 16621),
    ROW(GameStateBlock, str_0x21AE.xxxx_0x21AE, 8622, 1, 16622),
    ROW(GameStateBlock, str_0x21AE.xxxx_0x21AF, 8623, 1, 16623),
    ROW(GameStateBlock, str_0x21AE.xxxx_0x21B0, 8624, 1, 16624),
    ROW(GameStateBlock, str_0x21AE.xxxx_0x21B1, 8625, 1, 16625),
    ROW(GameStateBlock, str_0x21B2.xxxx_0x21B2, 8626, 1, 16626),
    ROW(GameStateBlock, str_0x21B2.xxxx_0x21B3, 8627, 1, 16627),
    ROW(GameStateBlock, str_0x21B2.cresolution_0x21B4, 8628, 1, 16628),
    ROW(GameStateBlock, str_0x21B2.xxxx_0x21B5, 8629, 1, 16629),
    ROW(GameStateBlock, str_0x21B6.clights_0x21B6, 8630, 1, 16630),
    ROW(GameStateBlock, str_0x21B6.csetting_0x21B7, 8631, 1, 16631),
    ROW(GameStateBlock, str_0x21B6.ctransparency_0x21B8, 8632, 1, 16632),
    ROW(GameStateBlock, str_0x21B6.cflat_0x21B9, 8633, 1, 16633),
    ROW(GameStateBlock, stub3b, 8634, 424, 16634),
    ROW(GameStateBlock, array_0x2362, 9058, 48, 17058),
    ROW(GameStateBlock, stub3c, 9106, 333, 17106),
    ROW(GameStateBlock, stub3d, 9439, 1791, 17439),
    ROW(GameStateBlock, array_0x2BDE, 11230, 16992, 19230),
    ROW(GameStateBlock, playerInputs_0x6E3E, 28222, 80, 36222),
    ROW(GameStateBlock, struct_0x6E8E, 28302, 168000, 36302),
    ROW(GameStateBlock, str_2FECE, 196302, 26116, 216302),
    ROW(GameStateBlock, str_0x364D2.dword_0x364D2, 222418, 4, 242462),
    ROW(GameStateBlock, str_0x364D2.dword_0x364D6, 222422, 104, 242466),
    ROW(GameStateBlock, word_0x3653E, 222526, 2, 242570),
    ROW(GameStateBlock, word_0x36540, 222528, 2, 242572),
    ROW(GameStateBlock, word_0x36542, 222530, 2, 242574),
    ROW(GameStateBlock, word_0x36544, 222532, 2, 242576),
    ROW(GameStateBlock, word_0x36546, 222534, 2, 242578),
    ROW(GameStateBlock, word_0x36548, 222536, 2, 242580),
    ROW(GameStateBlock, word_0x3654A, 222538, 2, 242582),
    ROW(GameStateBlock, struct_0x3654C, 222540, 80, 242584),
    ROW(GameStateBlock, struct_0x3659C, 222620, 88, 242696),
    ROW(GameStateBlock, array_0x365F4, 222708, 88, 242784),
    ROW(GameStateBlock, str_0x3664C, 222796, 1950, 242916),
    ROW(GameStateBlock, byte_0x36DEA_fly_asistant, 224746, 1, 245066),
    ROW(GameStateBlock, byte_0x36DEB_xx, 224747, 1, 245067),
    ROW(GameStateBlock, word_0x36DEC_mousex, 224748, 2, 245068),
    ROW(GameStateBlock, word_0x36DEE_mousey, 224750, 2, 245070),
    ROW(GameStateBlock, word_0x36DF0_mousexx, 224752, 2, 245072),
    ROW(GameStateBlock, dword_0x36DF2, 224754, 4, 245074),
    ROW(GameStateBlock, dword_0x36DF6, 224758, 4, 245078),
    ROW(GameStateBlock, word_0x36DFA, 224762, 2, 245086),
    ROW(GameStateBlock, word_0x36DFC, 224764, 2, 245088),
    ROW(GameStateBlock, word_0x36DFE, 224766, 2, 245090),
    ROW(GameStateBlock, countStageVars_0x36E00, 224768, 1, 245092),
    ROW(GameStateBlock, stageIndex_0x36E01, 224769, 1, 245093),
    ROW(GameStateBlock, byte_0x36E02, 224770, 1, 245094),
    ROW(GameStateBlock, byte_0x36E03, 224771, 1, 245095),
    ROW(GameStateBlock, byte_counter_current_objective_box_0x36E04, 224772, 1, 245096),
    ROW(GameStateBlock, stub3k, 224773, 6, 245097),
    ROW(GameStateBlock, byte_0x36E0B, 224779, 1, 245103),
    ROW(GameStateBlock, stubend, 224780, 11, 245104),
};

const LayoutRow kThingRows[] = {
    ROW(Thing, next_0, 0, 4, 0),
    ROW(Thing, dword_0x4, 4, 4, 8),
    ROW(Thing, dword_0x8, 8, 4, 12),
    ROW(Thing, struct_byte_0xc_12_15, 12, 4, 16),
    ROW(Thing, dword_0x10_16, 16, 4, 20),
    ROW(Thing, word_0x14_20, 20, 2, 24),
    ROW(Thing, word_0x16_22, 22, 2, 26),
    ROW(Thing, word_0x18_24_next_entity, 24, 2, 28),
    ROW(Thing, word_0x1A_26, 26, 2, 30),
    ROW(Thing, word_0x1C_28, 28, 2, 32),
    ROW(Thing, word_0x1E_30, 30, 2, 34),
    ROW(Thing, word_0x20_32, 32, 2, 36),
    ROW(Thing, word_0x22_34, 34, 2, 38),
    ROW(Thing, word_0x24_36, 36, 2, 40),
    ROW(Thing, word_0x26_38, 38, 2, 42),
    ROW(Thing, word_0x28_40, 40, 2, 44),
    ROW(Thing, word_0x2A_42, 42, 2, 46),
    ROW(Thing, word_0x2C_44, 44, 2, 48),
    ROW(Thing, word_0x2E_46, 46, 2, 50),
    ROW(Thing, word_0x30_48, 48, 2, 52),
    ROW(Thing, word_0x32_50, 50, 2, 54),
    ROW(Thing, word_0x34_52, 52, 2, 56),
    ROW(Thing, word_0x36_54, 54, 2, 58),
    ROW(Thing, byte_0x38_56, 56, 1, 60),
    ROW(Thing, byte_0x39_57, 57, 1, 61),
    ROW(Thing, byte_0x3A_58, 58, 1, 62),
    ROW(Thing, byte_0x3B_59, 59, 1, 63),
    ROW(Thing, byte_0x3C_60, 60, 1, 64),
    ROW(Thing, byte_0x3D_61, 61, 1, 65),
    ROW(Thing, byte_0x3E_62, 62, 1, 66),
    ROW(Thing, type_0x3F_63, 63, 1, 67),
    ROW(Thing, subtype_0x40_64, 64, 1, 68),
    ROW(Thing, byte_0x41_65, 65, 1, 69),
    ROW(Thing, byte_0x42_66, 66, 1, 70),
    ROW(Thing, byte_0x43_67, 67, 1, 71),
    ROW(Thing, byte_0x44_68, 68, 1, 72),
    ROW(Thing, byte_0x45_69, 69, 1, 73),
    ROW(Thing, byte_0x46_70, 70, 1, 74),
    ROW(Thing, byte_0x47_71_xx, 71, 1, 75),
    ROW(Thing, byte_0x48_72, 72, 1, 76),
    ROW(Thing, byte_0x49_73, 73, 1, 77),
    ROW(Thing, word_0x4A_74, 74, 2, 78),
    ROW(Thing, array_0x4C_76.x, 76, 2, 80),
    ROW(Thing, array_0x4C_76.y, 78, 2, 82),
    ROW(Thing, array_0x4C_76.z, 80, 2, 84),
    ROW(Thing, array_0x52_82.yaw, 82, 2, 86),
    ROW(Thing, array_0x52_82.pitch, 84, 2, 88),
    ROW(Thing, array_0x52_82.roll, 86, 2, 90),
    ROW(Thing, array_0x52_82.fov, 88, 2, 92),
    ROW(Thing, word_0x5A_90, 90, 2, 94),
    ROW(Thing, byte_0x5C_92, 92, 1, 96),
    ROW(Thing, byte_0x5D_93, 93, 1, 97),
    ROW(Thing, str_0x5E_94.dword_0x5E_94, 94, 4, 98),
    ROW(Thing, str_0x5E_94.word_0x62_98, 98, 2, 102),
    ROW(Thing, str_0x5E_94.dword_0x64_100, 100, 4, 104),
    ROW(Thing, str_0x5E_94.word_0x68_104, 104, 2, 108),
    ROW(Thing, str_0x5E_94.carried_106, 106, 6, 110),
    ROW(Thing, str_0x5E_94.dword_0x70_112, 112, 4, 116),
    ROW(Thing, str_0x5E_94.word_0x74_116, 116, 2, 120),
    ROW(Thing, str_0x5E_94.word_0x76_118, 118, 2, 122),
    ROW(Thing, str_0x5E_94.word_0x78_120, 120, 2, 124),
    ROW(Thing, str_0x5E_94.word_0x7A_122, 122, 2, 126),
    ROW(Thing, str_0x5E_94.word_0x7C_124, 124, 2, 128),
    ROW(Thing, str_0x5E_94.carried_126, 126, 2, 130),
    ROW(Thing, str_0x5E_94.word_0x80_128, 128, 2, 132),
    ROW(Thing, word_0x82_130, 130, 2, 134),
    ROW(Thing, word_0x84_132, 132, 2, 136),
    ROW(Thing, word_0x86_134, 134, 2, 138),
    ROW(Thing, dword_0x88_136, 136, 4, 140),
    ROW(Thing, dword_0x8C_140, 140, 4, 144),
    ROW(Thing, dword_0x90_144, 144, 4, 148),
    ROW(Thing, playerEntityIndex_0x94_148, 148, 2, 152),
    ROW(Thing, word_0x96_150, 150, 2, 154),
    ROW(Thing, word_0x98_152, 152, 2, 156),
    ROW(Thing, axis_0x9A_154x.x, 154, 2, 158),
    ROW(Thing, axis_0x9A_154x.y, 156, 2, 160),
    ROW(Thing, axis_0x9A_154x.z, 158, 2, 162),
    ROW(Thing, dword_0xA0_160x, 160, 4, 164),
    ROW(Thing, dword_0xA4_164x, 164, 4, 172),
};

const LayoutRow kPlayerRecordRows[] = {
    ROW(PlayerRecord, dw_w_b_0_2BDE_11230, 0, 4, 0),
    ROW(PlayerRecord, byte_0x004_2BE0_11234, 4, 1, 4),
    ROW(PlayerRecord, ShowDebugTextFlag_0x005_2BE0_11235, 5, 1, 5),
    ROW(PlayerRecord, byte_0x006_2BE4_11236, 6, 1, 6),
    ROW(PlayerRecord, word_0x007_2BE4_11237, 7, 2, 7),
    ROW(PlayerRecord, IsAiPlayer_0x009_2BE4_11239, 9, 1, 9),
    ROW(PlayerRecord, playerIndex_0x00a_2BE4_11240, 10, 2, 10),
    ROW(PlayerRecord, byte_0x00c_2BE0_11242_xx, 12, 1, 12),
    ROW(PlayerRecord, byte_0x00d_2BE0_11243_xx, 13, 1, 13),
    ROW(PlayerRecord, ActPlayerIndex_0x00e_2BDE_11244, 14, 2, 14),
    ROW(PlayerRecord, word_0x010_2BDE_11246, 16, 2, 16),
    ROW(PlayerRecord, Turn_2BE0_11248, 18, 4, 18),
    ROW(PlayerRecord, byte_0x016_2BE0_11252_xx, 22, 1, 22),
    ROW(PlayerRecord, byte_0x017_2BE0_11253_xx, 23, 1, 23),
    ROW(PlayerRecord, dword_0x018_2BDE_11254, 24, 4, 24),
    ROW(PlayerRecord, CurrentNotificationText_0x01c_2BFA_11258, 28, 49, 28),
    ROW(PlayerRecord, CurrentNotificationDuration_0x04d_2C2B_11307, 77, 2, 77),
    ROW(PlayerRecord, word_0x04f_2C2D_11309, 79, 2, 79),
    ROW(PlayerRecord, names_81, 81, 384, 81),
    ROW(PlayerRecord, struct_0x1d1_2BDE_11695, 465, 462, 465),
    ROW(PlayerRecord, WizardName_0x39f_2BFA_12157, 927, 64, 927),
    ROW(PlayerRecord, MenuState_0x3DF_2BE4_12221, 991, 1, 991),
    ROW(PlayerRecord, byte_0x3E0_2BE4_12222, 992, 1, 992),
    ROW(PlayerRecord, byte_0x3E1_2BE4_12223, 993, 1, 993),
    ROW(PlayerRecord, byte_0x3E2_2BE4_12224, 994, 1, 994),
    ROW(PlayerRecord, byte_0x3E3_2BE4_12225, 995, 1, 995),
    ROW(PlayerRecord, byte_0x3E4_2BE4_12226, 996, 1, 996),
    ROW(PlayerRecord, stub3, 997, 1, 997),
    ROW(PlayerRecord, dword_0x3E6_2BE4_12228, 998, 1120, 998),
    ROW(PlayerRecord, byte_0x846_2BDE, 2118, 1, 2118),
    ROW(PlayerRecord, byte_0x847_2BDE, 2119, 1, 2119),
    ROW(PlayerRecord, word_0x848_2BDE, 2120, 2, 2120),
    ROW(PlayerRecord, word_0x84A_2BDE, 2122, 2, 2122),
};

const LayoutRow kViewRecordRows[] = {
    ROW(ViewRecord, axis_2BDE_11695.x, 0, 2, 0),
    ROW(ViewRecord, axis_2BDE_11695.y, 2, 2, 2),
    ROW(ViewRecord, axis_2BDE_11695.z, 4, 2, 4),
    ROW(ViewRecord, rotation__2BDE_11701.yaw, 6, 2, 6),
    ROW(ViewRecord, rotation__2BDE_11701.pitch, 8, 2, 8),
    ROW(ViewRecord, rotation__2BDE_11701.roll, 10, 2, 10),
    ROW(ViewRecord, rotation__2BDE_11701.fov, 12, 2, 12),
};

// Bytes without a name (`carried_N`) are listed too, so that the rows chain.
const LayoutRow kWizardRecordRows[] = {
    ROW(WizardRecord, entityIndex_0x0, 0, 4, 0),
    ROW(WizardRecord, rollDelta_0x4_4, 4, 2, 4),
    ROW(WizardRecord, pitchDelta_0x6_6, 6, 2, 6),
    ROW(WizardRecord, carried_8, 8, 4, 8),
    ROW(WizardRecord, speed_0xc_12, 12, 2, 12),
    ROW(WizardRecord, word_0xe_14, 14, 2, 14),
    ROW(WizardRecord, strafeSpeed_0x10_16, 16, 2, 16),
    ROW(WizardRecord, carried_18, 18, 2, 18),
    ROW(WizardRecord, position_backup_20.x, 20, 2, 20),
    ROW(WizardRecord, position_backup_20.y, 22, 2, 22),
    ROW(WizardRecord, nextEntity_0x18_24, 24, 2, 24),
    ROW(WizardRecord, entityIndex2_0x1A_26, 26, 2, 26),
    ROW(WizardRecord, carried_28, 28, 2, 28),
    ROW(WizardRecord, moveBoost_0x1E_30, 30, 2, 30),
    ROW(WizardRecord, yaw_0x1E_30, 32, 2, 32),
    ROW(WizardRecord, fov_0x22_34, 34, 2, 34),
    ROW(WizardRecord, pitch_0x24_36, 36, 2, 36),
    ROW(WizardRecord, word_0x26_38, 38, 16, 38),
    ROW(WizardRecord, word_0x36_54, 54, 2, 54),
    ROW(WizardRecord, playerColorIndex_0x38_56, 56, 2, 56),
    ROW(WizardRecord, CastleEntityIndex_0x3A_58, 58, 2, 58),
    ROW(WizardRecord, array_0x3C_60, 60, 32, 60),
    ROW(WizardRecord, array_0x5C_92, 92, 206, 92),
    ROW(WizardRecord, dword_0x12A_298, 298, 4, 298),
    ROW(WizardRecord, dword_0x12E_302, 302, 4, 302),
    ROW(WizardRecord, carried_306, 306, 10, 306),
    ROW(WizardRecord, dword_0x13C_316, 316, 4, 316),
    ROW(WizardRecord, carried_320, 320, 2, 320),
    ROW(WizardRecord, dword_0x142_322, 322, 4, 322),
    ROW(WizardRecord, word_0x146_326, 326, 2, 326),
    ROW(WizardRecord, word_0x148_328, 328, 2, 328),
    ROW(WizardRecord, word_0x14A_330, 330, 2, 330),
    ROW(WizardRecord, moveSpeed_0x14C_332, 332, 1, 332),
    ROW(WizardRecord, moveSpeedCounter_0x14D_333, 333, 1, 333),
    ROW(WizardRecord, mobilizeCounter_0x14E_334, 334, 1, 334),
    ROW(WizardRecord, mobilizeCounter2_0x150_336, 335, 1, 335),
    ROW(WizardRecord, byte_0x150_336, 336, 4, 336),
    ROW(WizardRecord, byte_0x154_340, 340, 1, 340),
    ROW(WizardRecord, roll_0x155_341, 341, 2, 341),
    ROW(WizardRecord, pitch_0x157_343, 343, 2, 343),
    ROW(WizardRecord, word_0x159_345, 345, 2, 345),
    ROW(WizardRecord, array_0x15B_347, 347, 8, 347),
    ROW(WizardRecord, lifeRegen_0x163_355, 355, 2, 355),
    ROW(WizardRecord, dword_0x165_357, 357, 4, 357),
    ROW(WizardRecord, dword_0x169_361, 361, 4, 361),
    ROW(WizardRecord, dword_0x16D_365, 365, 4, 365),
    ROW(WizardRecord, carried_369, 369, 4, 369),
    ROW(WizardRecord, creaturesKilledPercent_373, 373, 4, 373),
    ROW(WizardRecord, spellsCollectedPercent_377, 377, 4, 377),
    ROW(WizardRecord, hitAccuracyPercent_381, 381, 4, 381),
    ROW(WizardRecord, manaCollectedPercent_385, 385, 4, 385),
    ROW(WizardRecord, dword_0x185_389, 389, 4, 389),
    ROW(WizardRecord, time_393, 393, 4, 393),
    ROW(WizardRecord, dword_0x18D_397, 397, 4, 397),
    ROW(WizardRecord, carried_401, 401, 4, 401),
    ROW(WizardRecord, byte_0x195_405, 405, 1, 405),
    ROW(WizardRecord, PlayerHitFrameTime_406, 406, 1, 406),
    ROW(WizardRecord, byte_0x197_407, 407, 1, 407),
    ROW(WizardRecord, carried_408, 408, 2, 408),
    ROW(WizardRecord, dword_0x19A_410, 410, 4, 410),
    ROW(WizardRecord, maxDistance_0x19E_414, 414, 4, 414),
    ROW(WizardRecord, word_0x1A2_418, 418, 2, 418),
    ROW(WizardRecord, word_0x1A4_420, 420, 2, 420),
    ROW(WizardRecord, xAdd_0x1A6_422, 422, 2, 422),
    ROW(WizardRecord, yAdd_0x1A8_424, 424, 2, 424),
    ROW(WizardRecord, zAdd_0x1AA_426, 426, 2, 426),
    ROW(WizardRecord, str_0x1AC_428.word_0, 428, 2, 428),
    ROW(WizardRecord, str_0x1AC_428.word_2BDE_12658, 430, 16, 430),
    ROW(WizardRecord, byte_0x1BE_446, 446, 1, 446),
    ROW(WizardRecord, byte_0x1BF_447, 447, 1, 447),
    ROW(WizardRecord, byte_0x1C0_448, 448, 1, 448),
    ROW(WizardRecord, byte_0x1C1_449, 449, 1, 449),
    ROW(WizardRecord, word_0x1C2_450, 450, 2, 450),
    ROW(WizardRecord, carried_452, 452, 56, 452),
    ROW(WizardRecord, array_0x1FC_508, 508, 64, 508),
    ROW(WizardRecord, carried_572, 572, 6, 572),
    ROW(WizardRecord, word_0x242_578, 578, 2, 578),
    ROW(WizardRecord, word_0x244_580, 580, 2, 580),
    ROW(WizardRecord, word_0x246_582, 582, 2, 582),
    ROW(WizardRecord, word_0x248_584, 584, 2, 584),
    ROW(WizardRecord, word_0x24A_586, 586, 2, 586),
    ROW(WizardRecord, word_0x24C_588, 588, 2, 588),
    ROW(WizardRecord, array_0x24E_590, 590, 19, 590),
    ROW(WizardRecord, byte_0x261_609, 609, 1, 609),
    ROW(WizardRecord, waterCounter_0x262_610, 610, 1, 610),
    ROW(WizardRecord, str_611.array_0x263_611x.dword, 611, 104, 611),
    ROW(WizardRecord, str_611.spellsExperience_0x2CB_715x, 715, 104, 715),
    ROW(WizardRecord, str_611.array_0x333_819x.SpellEnabled, 819, 52, 819),
    ROW(WizardRecord, str_611.array_0x367_871x.SpellEnabled, 871, 52, 871),
    ROW(WizardRecord, str_611.array_0x39B_923x.SpellIndex, 923, 26, 923),
    ROW(WizardRecord, str_611.array_0x3B5_949x.SpellIndex, 949, 26, 949),
    ROW(WizardRecord, str_611.array_0x3CF_975x.SpellIndex, 975, 26, 975),
    ROW(WizardRecord, str_611.array_0x3E9_1001x.SpellIndex, 1001, 26, 1001),
    ROW(WizardRecord, str_611.array_0x403_1027x.SpellIndex, 1027, 26, 1027),
    ROW(WizardRecord, str_611.array_0x41D_1053z.SpellIndex, 1053, 26, 1053),
    ROW(WizardRecord, str_611.array_0x437_1079x.SpellIndex, 1079, 26, 1079),
    ROW(WizardRecord, str_611.SpellIndexLeft_0x451_1105, 1105, 2, 1105),
    ROW(WizardRecord, str_611.SpellIndexRight_0x453_1107, 1107, 2, 1107),
    ROW(WizardRecord, str_611.SubSpellIndexLeft_1109, 1109, 1, 1109),
    ROW(WizardRecord, str_611.SubSpellIndexRight_1110, 1110, 1, 1110),
    ROW(WizardRecord, str_611.byte_0x457_1111, 1111, 1, 1111),
    ROW(WizardRecord, str_611.spellIndex_0x458_1112, 1112, 1, 1112),
    ROW(WizardRecord, str_611.subSpellIndex_0x459_1113, 1113, 1, 1113),
    ROW(WizardRecord, str_611.byte_0x45A_1114, 1114, 1, 1114),
    ROW(WizardRecord, str_611.byte_0x45B_1115, 1115, 1, 1115),
    ROW(WizardRecord, str_611_byte_0x45C_1116, 1116, 1, 1116),
    ROW(WizardRecord, str_611_byte_0x45D_1117, 1117, 1, 1117),
    ROW(WizardRecord, str_611_byte_0x45E_1118, 1118, 1, 1118),
    ROW(WizardRecord, str_611_byte_0x45E_1119, 1119, 1, 1119),
};

const LayoutRow kPlayerInputRows[] = {
    ROW(PlayerInput, PlayerAction_byte0, 0, 1, 0),
    ROW(PlayerInput, str_0x6E3E_byte1, 1, 1, 1),
    ROW(PlayerInput, str_0x6E3E_byte2, 2, 1, 2),
    ROW(PlayerInput, roll, 3, 1, 3),
    ROW(PlayerInput, pitch, 4, 1, 4),
    ROW(PlayerInput, entityIndex_0x6E3E_byte5, 5, 1, 5),
    ROW(PlayerInput, nextEntity_0x6E3E_word6, 6, 2, 6),
    ROW(PlayerInput, entityIndex2_0x6E3E_word8, 8, 2, 8),
};

const LayoutRow kLevelRecordRows[] = {
    ROW(LevelRecord, word_2FECE, 0, 2, 0),
    ROW(LevelRecord, levelID_2FED0, 2, 2, 2),
    ROW(LevelRecord, byte_0x2FED2, 4, 1, 4),
    ROW(LevelRecord, byte_0x2FED3, 5, 1, 5),
    ROW(LevelRecord, MapType, 6, 1, 6),
    ROW(LevelRecord, word_0x2FED5, 7, 2, 7),
    ROW(LevelRecord, word_0x2FED7, 9, 2, 9),
    ROW(LevelRecord, array_0x2FED9, 11, 8, 11),
    ROW(LevelRecord, carried_19, 19, 4, 19),
    ROW(LevelRecord, terrainGenParams.word_0x2FEE5, 23, 2, 23),
    ROW(LevelRecord, terrainGenParams.carried_25, 25, 2, 25),
    ROW(LevelRecord, terrainGenParams.word_0x2FEE9, 27, 2, 27),
    ROW(LevelRecord, terrainGenParams.carried_29, 29, 2, 29),
    ROW(LevelRecord, terrainGenParams.word_0x2FEED, 31, 2, 31),
    ROW(LevelRecord, terrainGenParams.carried_33, 33, 2, 33),
    ROW(LevelRecord, terrainGenParams.word_0x2FEF1, 35, 2, 35),
    ROW(LevelRecord, terrainGenParams.carried_37, 37, 2, 37),
    ROW(LevelRecord, terrainGenParams.word_0x2FEF5, 39, 4, 39),
    ROW(LevelRecord, terrainGenParams.word_0x2FEF9, 43, 2, 43),
    ROW(LevelRecord, terrainGenParams.carried_45, 45, 2, 45),
    ROW(LevelRecord, terrainGenParams.word_0x2FEFD, 47, 2, 47),
    ROW(LevelRecord, terrainGenParams.carried_49, 49, 2, 49),
    ROW(LevelRecord, terrainGenParams.word_0x2FF01, 51, 2, 51),
    ROW(LevelRecord, terrainGenParams.carried_53, 53, 2, 53),
    ROW(LevelRecord, terrainGenParams.word_0x2FF05, 55, 2, 55),
    ROW(LevelRecord, terrainGenParams.carried_57, 57, 2, 57),
    ROW(LevelRecord, terrainGenParams.word_0x2FF09, 59, 2, 59),
    ROW(LevelRecord, terrainGenParams.carried_61, 61, 2, 61),
    ROW(LevelRecord, terrainGenParams.word_0x2FF0D, 63, 2, 63),
    ROW(LevelRecord, terrainGenParams.carried_65, 65, 2, 65),
    ROW(LevelRecord, terrainGenParams.word_0x2FF11, 67, 2, 67),
    ROW(LevelRecord, carried_69, 69, 1022, 69),
    ROW(LevelRecord, array_0x30311, 1091, 24000, 1091),
    ROW(LevelRecord, next_0x360D1, 25091, 1, 25091),
    ROW(LevelRecord, WizardMapSettings_0x360D2, 25092, 880, 25092),
    ROW(LevelRecord, str_0x36442, 25972, 56, 25972),
    ROW(LevelRecord, array_0x3647A, 26028, 88, 26028),
};

const LayoutRow kLevelThingEntryRows[] = {
    ROW(LevelThingEntry, type_0x30311, 0, 2, 0),
    ROW(LevelThingEntry, subtype_0x30311, 2, 2, 2),
    ROW(LevelThingEntry, axis2d_4.x, 4, 2, 4),
    ROW(LevelThingEntry, axis2d_4.y, 6, 2, 6),
    ROW(LevelThingEntry, DisId, 8, 2, 8),
    ROW(LevelThingEntry, word_10, 10, 2, 10),
    ROW(LevelThingEntry, stageTag_12, 12, 2, 12),
    ROW(LevelThingEntry, par1_14, 14, 2, 14),
    ROW(LevelThingEntry, par2_16, 16, 2, 16),
    ROW(LevelThingEntry, par3_18, 18, 2, 18),
};

const LayoutRow kWizardMapSettingsRows[] = {
    ROW(WizardMapSettings, carried_0, 0, 3, 0),
    ROW(WizardMapSettings, Aggression_0x360D5, 3, 2, 3),
    ROW(WizardMapSettings, carried_5, 5, 2, 5),
    ROW(WizardMapSettings, Reflexes_0x360D9, 7, 2, 7),
    ROW(WizardMapSettings, carried_9, 9, 2, 9),
    ROW(WizardMapSettings, Perception_0x360DD, 11, 2, 11),
    ROW(WizardMapSettings, carried_13, 13, 2, 13),
    ROW(WizardMapSettings, StartingSpells_0x360E1x, 15, 26, 15),
    ROW(WizardMapSettings, byte_0x360FBx, 41, 26, 41),
    ROW(WizardMapSettings, BlockedSpells_0x36115x, 67, 26, 67),
    ROW(WizardMapSettings, Life_0x3612F, 93, 2, 93),
    ROW(WizardMapSettings, carried_95, 95, 15, 95),
};

const LayoutRow kObjectiveDefinitionRows[] = {
    ROW(ObjectiveDefinition, index_0, 0, 1, 0),
    ROW(ObjectiveDefinition, stage_1, 1, 2, 1),
    ROW(ObjectiveDefinition, _axis_2d.x, 3, 2, 3),
    ROW(ObjectiveDefinition, _axis_2d.y, 5, 2, 5),
};

const LayoutRow kLevelOrderEntryRows[] = {
    ROW(LevelOrderEntry, index_0x3647A_0, 0, 1, 0),
    ROW(LevelOrderEntry, stage_0x3647A_1, 1, 1, 1),
    ROW(LevelOrderEntry, str_0x3647A_2.word, 2, 2, 2),
    ROW(LevelOrderEntry, str_0x3647C_4, 4, 4, 4),
};

const LayoutRow kObjectiveRows[] = {
    ROW(Objective, str_3654C_byte0, 0, 1, 0),
    ROW(Objective, str_3654D_byte1, 1, 1, 1),
    ROW(Objective, str_3654E_axis.x, 2, 2, 2),
    ROW(Objective, str_3654E_axis.y, 4, 2, 4),
    ROW(Objective, str_36552_un, 6, 4, 6),
};

const LayoutRow kObjectiveStatusRows[] = {
    ROW(ObjectiveStatus, substr_3659C.IsLevelEnd_0, 0, 1, 0),
    ROW(ObjectiveStatus, substr_3659C.ObjectiveText_1, 1, 1, 1),
    ROW(ObjectiveStatus, substr_3659C.ObjectiveDone_2, 2, 1, 2),
    ROW(ObjectiveStatus, substr_3659C.stage_0x3659F, 3, 8, 3),
};

const LayoutRow kLevelOrderStateRows[] = {
    ROW(LevelOrderState, str_0x3647A_byte_0, 0, 1, 0),
    ROW(LevelOrderState, str_0x3647A_byte_1, 1, 1, 1),
    ROW(LevelOrderState, str_0x3647A_2.word, 2, 2, 2),
    ROW(LevelOrderState, str_0x3647C_4, 4, 4, 4),
};

const LayoutRow kDynamicLightRows[] = {
    ROW(DynamicLight, byte_0, 0, 1, 0),
    ROW(DynamicLight, byte_1, 1, 1, 1),
    ROW(DynamicLight, byte_2, 2, 1, 2),
    ROW(DynamicLight, byte_3, 3, 1, 3),
    ROW(DynamicLight, axis3d_4.x, 4, 2, 4),
    ROW(DynamicLight, axis3d_4.y, 6, 2, 6),
    ROW(DynamicLight, axis3d_4.z, 8, 2, 8),
    ROW(DynamicLight, dword_A, 10, 4, 10),
    ROW(DynamicLight, array_E, 14, 25, 18),
};

#undef ROW

struct RecordLayout {
  const char* record;
  std::span<const LayoutRow> rows;
  std::size_t packedSize;  // the record in the 1995 image
  std::size_t memorySize;  // the record here
  std::size_t actualSize;  // sizeof here
};

const RecordLayout kRecords[] = {
    {"GameStateBlock", kGameStateRows, 224791, 245115, sizeof(GameStateBlock)},
    {"Thing", kThingRows, 168, 180, sizeof(Thing)},
    {"PlayerRecord", kPlayerRecordRows, 2124, 2124, sizeof(PlayerRecord)},
    {"ViewRecord", kViewRecordRows, 14, 14, sizeof(ViewRecord)},
    {"WizardRecord", kWizardRecordRows, 1120, 1120, sizeof(WizardRecord)},
    {"PlayerInput", kPlayerInputRows, 10, 10, sizeof(PlayerInput)},
    {"LevelRecord", kLevelRecordRows, 26116, 26160, sizeof(LevelRecord)},
    {"LevelThingEntry", kLevelThingEntryRows, 20, 20, sizeof(LevelThingEntry)},
    {"WizardMapSettings", kWizardMapSettingsRows, 110, 110, sizeof(WizardMapSettings)},
    {"ObjectiveDefinition", kObjectiveDefinitionRows, 7, 7, sizeof(ObjectiveDefinition)},
    {"LevelOrderEntry", kLevelOrderEntryRows, 8, 12, sizeof(LevelOrderEntry)},
    {"Objective", kObjectiveRows, 10, 14, sizeof(Objective)},
    {"ObjectiveStatus", kObjectiveStatusRows, 11, 11, sizeof(ObjectiveStatus)},
    {"LevelOrderState", kLevelOrderStateRows, 8, 12, sizeof(LevelOrderState)},
    {"DynamicLight", kDynamicLightRows, 39, 43, sizeof(DynamicLight)},
};

TEST(GameStateLayout, EveryRecordHasItsInMemorySize) {
  for (const RecordLayout& record : kRecords) {
    EXPECT_EQ(record.actualSize, record.memorySize) << record.record;
  }
}

TEST(GameStateLayout, MembersSitAtTheirInMemoryOffsets) {
  for (const RecordLayout& record : kRecords) {
    for (const LayoutRow& row : record.rows) {
      EXPECT_EQ(row.actualOffset, row.memoryOffset) << record.record << "." << row.member;
    }
  }
}

// Each member starts where the one before it ends, in both layouts, and the last ends
// at the record's size: no gap, no overlap, nothing left out of a table.
TEST(GameStateLayout, MembersFollowEachOtherInBothLayouts) {
  for (const RecordLayout& record : kRecords) {
    std::size_t packedEnd = 0;
    std::size_t memoryEnd = 0;
    for (const LayoutRow& row : record.rows) {
      EXPECT_EQ(row.packedOffset, packedEnd) << record.record << "." << row.member;
      EXPECT_EQ(row.memoryOffset, memoryEnd) << record.record << "." << row.member;
      packedEnd = row.packedOffset + row.packedWidth;
      memoryEnd = row.memoryOffset + row.actualWidth;
    }
    EXPECT_EQ(packedEnd, record.packedSize) << record.record;
    EXPECT_EQ(memoryEnd, record.memorySize) << record.record;
  }
}

// The members that take more room in memory than in the 1995 image: pointers and
// pointers-or-numbers (8 bytes instead of 4) and the arrays of records holding them.
// Every other member has the same width in both layouts.
struct GrowingMember {
  const char* record;
  const char* member;
};
const GrowingMember kGrowingMembers[] = {
    {"GameStateBlock", "pointers_0x246"},
    {"GameStateBlock", "dword_0x11EA"},
    {"GameStateBlock", "struct_0x6E8E"},
    {"GameStateBlock", "str_2FECE"},
    {"GameStateBlock", "struct_0x3654C"},
    {"GameStateBlock", "array_0x365F4"},
    {"GameStateBlock", "str_0x3664C"},
    {"GameStateBlock", "dword_0x36DF6"},
    {"Thing", "next_0"},
    {"Thing", "dword_0xA0_160x"},
    {"Thing", "dword_0xA4_164x"},
    {"LevelRecord", "array_0x3647A"},
    {"LevelOrderEntry", "str_0x3647C_4"},
    {"Objective", "str_36552_un"},
    {"LevelOrderState", "str_0x3647C_4"},
    {"DynamicLight", "dword_A"},
};

bool Grows(std::string_view record, std::string_view member) {
  for (const GrowingMember& growing : kGrowingMembers) {
    if (record == growing.record && member == growing.member) return true;
  }
  return false;
}

TEST(GameStateLayout, OnlyPointerMembersChangeWidth) {
  for (const RecordLayout& record : kRecords) {
    for (const LayoutRow& row : record.rows) {
      if (Grows(record.record, row.member)) {
        EXPECT_GT(row.actualWidth, row.packedWidth) << record.record << "." << row.member;
      } else {
        EXPECT_EQ(row.actualWidth, row.packedWidth) << record.record << "." << row.member;
      }
    }
  }
}

TEST(GameStateLayout, GrowingMembersGrowByTheirElements) {
  struct Case {
    const char* member;
    std::size_t count;
    std::size_t packedElement;
    std::size_t memoryElement;
  };
  const Case cases[] = {
      {"struct_0x6E8E", 1000, 168, sizeof(Thing)},
      {"str_2FECE", 1, kStoredLevelRecordBytes, sizeof(LevelRecord)},
      {"struct_0x3654C", 8, 10, sizeof(Objective)},
      {"array_0x365F4", 11, 8, sizeof(LevelOrderState)},
      {"str_0x3664C", 50, 39, sizeof(DynamicLight)},
      {"pointers_0x246", 1000, 4, sizeof(Thing*)},
      {"dword_0x11EA", 1000, 4, sizeof(Thing*)},
      {"dword_0x36DF6", 1, 4, sizeof(ThingTypeRecord*)},
  };
  for (const Case& c : cases) {
    const LayoutRow* found = nullptr;
    for (const LayoutRow& row : kGameStateRows) {
      if (std::string_view(row.member) == c.member) found = &row;
    }
    ASSERT_NE(found, nullptr) << c.member;
    EXPECT_EQ(found->packedWidth, c.count * c.packedElement) << c.member;
    EXPECT_EQ(found->actualWidth, c.count * c.memoryElement) << c.member;
  }
}

// Offsets that other code copies or addresses directly.
TEST(GameStateLayout, AnchorsOtherCodeRelyOn) {
  EXPECT_EQ(kPackedGameStateBytes, 224791u);
  EXPECT_EQ(kPackedThingBytes, 168u);
  EXPECT_EQ(kStoredLevelRecordBytes, 26116u);
  // Spans of the spell book the recorder and the save load copy, from the start of the
  // player record; and the wizard record at byte 998.
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228), 998u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x263_611x), 1609u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x333_819x), 1817u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x39B_923x), 1921u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x3B5_949x), 1947u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x3E9_1001x), 1999u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x41D_1053z), 2051u);
  EXPECT_EQ(offsetof(PlayerRecord, dword_0x3E6_2BE4_12228.str_611.array_0x437_1079x), 2077u);
  // The display-settings span kept across a load: 48 bytes.
  EXPECT_EQ(offsetof(GameStateBlock, str_0x21B6) + 4 - offsetof(GameStateBlock, m_GameSettings),
            48u);
  // Thing i of the block, and the table that points at each of them.
  EXPECT_EQ(sizeof(D41A0_0), 245115u);
  EXPECT_EQ(sizeof(ThingPointerTable) / sizeof(ThingPointerTable[0]), 1001u);
  const auto* base = reinterpret_cast<const unsigned char*>(&D41A0_0);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&D41A0_0.struct_0x6E8E[999]) - base,
            36302 + 999 * 180);
}

// The 1995 image keeps only the low half of a pointer-or-number; writing the number
// form must leave the high half alone, and the word view is the low word.
TEST(GameStateLayout, PointerOrNumberNumberFormIsTheLowHalf) {
  PointerOrNumber ref{};
  ref.raw = 0xAAAABBBBCCCCDDDDull;
  ref.dword = 0x00010002u;
  EXPECT_EQ(ref.raw, 0xAAAABBBB00010002ull);
  EXPECT_EQ(ref.axis.word, 0x0002u);
  EXPECT_EQ(ref.axis.word_2, 0x0001u);
  unsigned char bytes[8];
  std::memcpy(bytes, &ref, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x02u);
  EXPECT_EQ(bytes[7], 0xAAu);
}

}  // namespace
