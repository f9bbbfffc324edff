// SPDX-License-Identifier: GPL-2.0-or-later
#include "gamedata/item_catalogue.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Checks the item catalogue's look-ups against figures written out by hand and against its
// tab-separated data file. Items map to a category and a rank in it, counted from 1, and a
// category and rank map back to the item, so the tests go both ways and then probe the codes,
// ranks and ids just outside the valid ones. The expected ids run from 0 to 175. The tests share
// nothing but constant tables and may run in any order.
struct CategoryCase {
    ItemCategory category;
    const char* label;
    int16_t count;
    ItemId first;
    ItemId last;
};

constexpr CategoryCase categoryCases[] = {
    {1, "Food", 25, 0, 171}, {2, "Flasks", 28, 18, 175}, {3, "Rocks", 15, 1, 173},
    {4, "Metal", 13, 7, 62}, {5, "Misc", 50, 5, 170},    {6, "Animation", 45, 42, 156},
};

TEST(ItemCatalogue, eachCategoryListsItsItemsInAscendingOrder) {
    int total = 0;
    for (const CategoryCase& c : categoryCases) {
        SCOPED_TRACE(c.label);
        CategoryItems found = categoryItems(c.category);
        // Asserted, not merely expected, because the count indexes the list below.
        ASSERT_EQ(found.count, c.count);
        EXPECT_EQ(found.items[0], c.first);
        EXPECT_EQ(found.items[found.count - 1], c.last);
        for (int k = 0; k < found.count; ++k) {
            EXPECT_EQ(itemCategory(found.items[k]), c.category);
            if (k > 0) {
                // Strictly less, so a repeated item fails as well as a misplaced one.
                EXPECT_LT(found.items[k - 1], found.items[k]);
            }
        }
        EXPECT_STREQ(categoryLabel(c.category), c.label);
        total += found.count;
    }
    // 25 + 28 + 15 + 13 + 50 + 45 = 176. No item can be counted twice, since each list ascends
    // strictly and its items bear its category, so the lists together hold 176 different items.
    EXPECT_EQ(total, catalogueItemCount);
}

TEST(ItemCatalogue, codesThatNoItemBearsListNothing) {
    const ItemCategory codes[] = {0, -1, 7, -2, 32767, -32768};
    for (ItemCategory code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(categoryItems(code).count, 0);
        // A failed look-up must leave its output alone; 99 is there to show a stray write.
        ItemId item = 99;
        EXPECT_FALSE(itemAtRank(code, 1, item));
        EXPECT_EQ(item, 99);
    }
    EXPECT_STREQ(categoryLabel(categoryNothing), "Nothing");
    EXPECT_STREQ(categoryLabel(0), "");
    EXPECT_STREQ(categoryLabel(7), "");
}

TEST(ItemCatalogue, animationStartsWithTheGnarlyBarkRun) {
    CategoryItems animation = categoryItems(categoryAnimation);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(animation.items[k], 42 + k);
        EXPECT_STREQ(itemName(animation.items[k]), "(gnarly bark)");
    }
}

TEST(ItemCatalogue, itemsOfTheSameNameAreToldApartByRank) {
    // The ranks count from 1: item 0 is the first of category 1, and item 171, with rank 25, the
    // last of its 25.
    struct {
        ItemId item;
        ItemCategory category;
        int16_t rank;
    } const cases[] = {
        {14, 5, 5},   {15, 5, 6},   {16, 5, 7},   {17, 5, 8},   {60, 1, 16},
        {171, 1, 25}, {133, 5, 37}, {167, 5, 47}, {170, 5, 50}, {0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(rankInCategory(c.item), c.rank);
        // No case has the id -1, so a look-up that reports success without setting the item fails.
        ItemId item = -1;
        ASSERT_TRUE(itemAtRank(c.category, c.rank, item));
        EXPECT_EQ(item, c.item);
    }
}

TEST(ItemCatalogue, rankAndItemAtRankAreInverse) {
    for (ItemId i = 0; i < catalogueItemCount; ++i) {
        ItemId item = -1;
        ASSERT_TRUE(itemAtRank(itemCategory(i), rankInCategory(i), item)) << i;
        EXPECT_EQ(item, i);
    }
}

TEST(ItemCatalogue, ranksOutsideTheCategoryGiveNone) {
    struct {
        ItemCategory category;
        int16_t rank;
    } const cases[] = {{5, 51}, {4, 0}, {4, -1}, {4, 14}, {1, 26}, {6, 46}, {6, 32767}};
    // 51, 14, 26 and 46 are each one past the count of their category; 0 and -1 lie below the
    // first rank.
    for (const auto& c : cases) {
        ItemId item = 99;
        EXPECT_FALSE(itemAtRank(c.category, c.rank, item)) << c.category << " " << c.rank;
        EXPECT_EQ(item, 99);
    }
}

TEST(ItemCatalogue, namesAreStoredAsTheGameSpellsThem) {
    struct {
        ItemId item;
        const char* name;
    } const cases[] = {
        {-1, "* NOTHING *"},
        {0, "onion"},
        {175, "blue potion"},
        {13, "alchemist's magnet"},
        {26, "swampsnake potion"},
        {90, "(swamp snake potion)"},
        {95, "star fish"},
        {145, "abomitable snowman potion"},
        {146, "(abomitable snowman potion)"},
        {162, "tinker's bell"},
    };
    // The odd spellings are the expected data: item 26 has "swampsnake" where item 90 has "swamp
    // snake". Correcting them here would break the test.
    for (const auto& c : cases)
        EXPECT_STREQ(itemName(c.item), c.name) << c.item;
    EXPECT_EQ(itemCategory(emptySlot), categoryNothing);
    EXPECT_FALSE(isCatalogueItem(emptySlot));
}

// Under the sanitizers a read outside itemTable fails these as well.
TEST(ItemCatalogue, valuesOutsideTheCatalogueAreNotLookedUp) {
    // 176 is the first id past the end, and -2 lies just below -1, which has a name of its own.
    const ItemId values[] = {-2, 176, 177, 1000, 32767, -32768};
    for (ItemId value : values) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(isCatalogueItem(value));
        EXPECT_STREQ(itemName(value), "* UNKNOWN *");
        EXPECT_EQ(itemCategory(value), categoryNone);
        EXPECT_EQ(rankInCategory(value), 0);
    }
}

TEST(ItemCatalogue, tableMatchesItsDataFile) {
    std::ifstream data(ITEM_CATALOGUE_DATA);
    ASSERT_TRUE(data) << ITEM_CATALOGUE_DATA;
    std::string line;
    int rows = 0;
    while (std::getline(data, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string id, name, code;
        std::getline(fields, id, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, code, '\t');
        // Comments and blank lines do not advance the row, so the ids in the file must run 0, 1, 2
        // without a gap, each being its record's index in the table.
        ASSERT_EQ(std::stoi(id), rows);
        const ItemRecord& record = itemTable[rows];
        EXPECT_EQ(std::string(record.name), name) << rows;
        EXPECT_EQ(record.category, std::stoi(code)) << rows;
        // The comparison of names stops at the first NUL; this covers the rest of the field, which
        // must be all zero.
        for (size_t b = name.size(); b < sizeof record.name; ++b)
            ASSERT_EQ(record.name[b], '\0') << rows;
        ++rows;
    }
    EXPECT_EQ(rows, catalogueItemCount);
    const ItemRecord zero{};
    // The table holds one record more than the count, zero in every byte.
    EXPECT_EQ(memcmp(&itemTable[catalogueItemCount], &zero, sizeof zero), 0);
}

} // namespace
