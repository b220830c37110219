#include "ui/EffectWords.h"

#include <array>
#include <utility>

namespace vtl {
namespace {

// The Chinese table. Systems in German, Greek, Spanish, French, Italian, Dutch,
// Portuguese or Russian would take their own language's words; we have no
// translated tables yet, so every system falls back to this one.
constexpr std::pair<int, const char*> kChinese[] = {
    {0, "预览"},          {1, "原文件"},     {2, "返回值"},       {3, "确定"},       {4, "放弃"},
    {5, "锁定预览"},      {6, "复制到原文件"}, {7, "对比度"},     {8, "明亮度"},     {9, "色调"},
    {10, "饱和度"},       {11, "值"},        {12, "基本色"},      {13, "新颜色"},    {14, "光度"},
    {15, "红"},           {16, "绿"},        {17, "蓝"},          {18, "过滤的结果值"}, {19, "事先调整"},
    {20, "除数"},         {21, "导入"},      {22, "保存"},        {23, "均匀化"},    {24, "域值"},
    {25, "相等"},         {26, "直方图"},    {27, "灰色"},        {28, "光亮"},      {29, "左"},
    {30, "顶"},           {31, "宽"},        {32, "高"},          {33, "颜色"},      {34, "原图量"},
    {35, "透镜"},         {36, "屈光"},      {41, "灰阶"},        {66, "过滤"},      {67, "波"},
    {68, "幅度"},         {69, "波长"},      {70, "相位"},        {71, "反射的"},    {72, "用户过滤器"},
    {73, "Morphing 过滤器"}, {74, "窗口尺寸"}, {75, "最大值"},    {76, "最小值"},    {77, "打开"},
    {78, "关闭"},         {79, "循环旋转"},  {80, "翻转"},        {81, "水平的"},    {82, "垂直的"},
    {84, "清除选择区域"}, {85, "清除"},      {86, "复原"},        {88, "导入"},      {89, "保存"},
    {90, "凸凹图象"},
};

}  // namespace

QString effectWord(int entry) {
    for (const auto& [n, text] : kChinese)
        if (n == entry) return QString::fromUtf8(text);
    return {};
}

}  // namespace vtl
