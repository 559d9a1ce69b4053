// Nothing here breaks the rule: the names in comments and strings, calls and expressions, public
// members of records, and parameters named as the platform names them.
#include <cstdint>
#include <string>

// A field was once called fOwner and a parameter name: the prose may say so.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  std::u16string caption;
};

class TItem {
 public:
  explicit TItem(int32_t AIndex) : FIndex(AIndex) {}
  void Notify(TItem* Sender, const std::u16string& Value) {}
  int32_t Index() const { return FIndex; }
  bool Equals(const TItem& Other) const { return Other.FIndex == FIndex; }

 private:
  int32_t FIndex;
  static constexpr const char16_t* SName = u"fOwner (stored key)";
};

int32_t Use(TItem& AItem, int32_t AWidth, int32_t scale) {  // found
  int32_t area = AWidth * scale;
  const char* key = "fName";
  if (area > 0) AItem.Notify(&AItem, u"name");
  for (int32_t i = 0; i < area; ++i) area -= Use(AItem, AWidth * 2, i);
  return static_cast<int32_t>(area + key[0]);
}
