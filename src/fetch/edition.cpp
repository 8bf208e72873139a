#include "fetch/edition.h"

namespace fetch {

const Texts &textsOf(Edition edition)
{
    static const Texts full{
        QStringLiteral("Lumora社区最新地址发布器"),
        QStringLiteral("加载中[稍等片刻]"),
        std::nullopt,
        QStringLiteral("加载可能比较缓慢 请稍等片刻"),
        QStringLiteral("最新地址获取完成。"),
        QStringLiteral("获取失败，请换个通道。"),
        {QStringLiteral("一键获取最新地址"), QStringLiteral("获取最新地址2"),
         QStringLiteral("获取最新地址3")},
        QStringLiteral("加载中...请稍等"),
    };
    // Each status is the product, its version and a filler of four: one
    // space more and one full stop less from each stage to the next.
    static const Texts lite{
        QStringLiteral("Lumora最新地址发布器 2.10 ...By Pelkor "),
        QStringLiteral("Lumora最新地址发布器 2.10  ..正在加载……"),
        QStringLiteral("Lumora最新地址发布器 2.10   .正在加载内容……。"),
        std::nullopt,
        QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取完成！"),
        QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取失败！"),
        {QStringLiteral("一键获取地址"), QStringLiteral("获取地址2"), QStringLiteral("获取地址3")},
        std::nullopt,
    };
    return edition == Edition::Full ? full : lite;
}

} // namespace fetch
