#include "jet/RowRules.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "jet/JetError.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A DefaultValue may be written with the '=' of an expression in front.
std::string_view withoutEquals(std::string_view s) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '=') s = trimmed(s.substr(1));
    return s;
}

// "text" or 'text', the quote doubled inside.
std::optional<std::string> quotedText(std::string_view s) {
    if (s.size() < 2 || (s.front() != '"' && s.front() != '\'') || s.back() != s.front()) return std::nullopt;
    const char q = s.front();
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == q) {
            if (i + 2 < s.size() && s[i + 1] == q)
                ++i;
            else
                return std::nullopt;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::optional<double> plainNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view digits = s;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data() + (s.front() == '+' ? 1 : 0), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<bool> truthWord(std::string_view s) {
    for (const char* yes : {"Yes", "True", "On"})
        if (equalsIgnoreCase(s, yes)) return true;
    for (const char* no : {"No", "False", "Off"})
        if (equalsIgnoreCase(s, no)) return false;
    return std::nullopt;
}

bool isTextColumn(const Column& c) {
    return c.type() == ColumnType::Text || c.type() == ColumnType::Memo;
}

std::string where(const TableDef& t, const Column* c) {
    return c ? "table '" + t.name + "', column '" + c->name + "'" : "table '" + t.name + "'";
}

void checkRule(const TableDef& t, const Column* c, const std::string& rule, const std::optional<std::string>& text,
               const std::vector<Value>& values, ExpressionEvaluator* evaluator, const std::string& file) {
    if (!evaluator)
        throw JetError(JetErrc::Unsupported, file,
                       where(t, c) + ": the validation rule " + rule +
                           " cannot be checked here (no expression evaluator); the write is refused");
    bool holds = false;
    try {
        holds = evaluator->ruleHolds(t, c, rule, values);
    } catch (const JetError&) {
        throw;
    } catch (const std::exception& e) {
        throw JetError(JetErrc::Unsupported, file,
                       where(t, c) + ": the validation rule " + rule + " cannot be evaluated: " + e.what());
    }
    if (holds) return;
    if (text && !text->empty()) throw JetError(JetErrc::Constraint, file, where(t, c) + ": " + *text);
    throw JetError(JetErrc::Constraint, file, where(t, c) + ": the value is prohibited by the validation rule " + rule);
}

}  // namespace

TableRules TableRules::from(const TableDef& table, const ObjectProperties& properties) {
    TableRules rules;
    rules.columns.resize(table.columns.size());
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const PropertyMap* m = properties.column(table.columns[i].name);
        ColumnRules& r = rules.columns[i];
        r.defaultValue = propertyText(m, "DefaultValue");
        if (r.defaultValue && trimmed(*r.defaultValue).empty()) r.defaultValue.reset();
        r.required = propertyFlag(m, "Required").value_or(false);
        r.allowZeroLength = propertyFlag(m, "AllowZeroLength").value_or(true);
        r.validationRule = propertyText(m, "ValidationRule");
        if (r.validationRule && trimmed(*r.validationRule).empty()) r.validationRule.reset();
        r.validationText = propertyText(m, "ValidationText");
    }
    const PropertyMap* own = properties.object();
    rules.validationRule = propertyText(own, "ValidationRule");
    if (rules.validationRule && trimmed(*rules.validationRule).empty()) rules.validationRule.reset();
    rules.validationText = propertyText(own, "ValidationText");
    return rules;
}

std::optional<Value> constantDefault(const Column& column, std::string_view expression) {
    const std::string_view e = withoutEquals(expression);
    if (equalsIgnoreCase(e, "Null")) return Value{};
    if (auto text = quotedText(e)) {
        if (isTextColumn(column)) return Value{*text};
        return std::nullopt;
    }
    if (auto truth = truthWord(e)) {
        if (column.type() == ColumnType::Boolean) return Value{*truth};
        if (isTextColumn(column)) return Value{std::string(*truth ? "True" : "False")};
        return Value{int64_t(*truth ? -1 : 0)};
    }
    if (auto number = plainNumber(e)) {
        if (isTextColumn(column)) return Value{std::string(e)};
        if (column.type() == ColumnType::Boolean) return Value{*number != 0};
        if (column.type() == ColumnType::DateTime) return Value{DateTime{*number}};
        if (*number == std::floor(*number) && std::fabs(*number) < 9.0e15) return Value{int64_t(*number)};
        return Value{*number};
    }
    return std::nullopt;
}

void applyDefaults(const TableDef& table, const TableRules& rules, std::vector<Value>& values,
                   const std::vector<bool>& given, ExpressionEvaluator* evaluator, const std::string& file) {
    for (size_t i = 0; i < table.columns.size() && i < values.size() && i < rules.columns.size(); ++i) {
        if (i < given.size() && given[i]) continue;
        const std::optional<std::string>& expression = rules.columns[i].defaultValue;
        if (!expression) continue;
        const Column& c = table.columns[i];
        if (evaluator) {
            try {
                values[i] = evaluator->defaultValue(table, c, *expression);
                continue;
            } catch (const JetError&) {
                throw;
            } catch (const std::exception& e) {
                throw JetError(
                    JetErrc::Unsupported, file,
                    where(table, &c) + ": the default value " + *expression + " cannot be evaluated: " + e.what());
            }
        }
        auto constant = constantDefault(c, *expression);
        if (!constant)
            throw JetError(JetErrc::Unsupported, file,
                           where(table, &c) + ": the default value " + *expression +
                               " is an expression that cannot be evaluated here (no expression evaluator)");
        values[i] = std::move(*constant);
    }
}

void checkRowRules(const TableDef& table, const TableRules& rules, const std::vector<Value>& values,
                   ExpressionEvaluator* evaluator, const std::string& file) {
    for (size_t i = 0; i < table.columns.size() && i < values.size() && i < rules.columns.size(); ++i) {
        const Column& c = table.columns[i];
        const ColumnRules& r = rules.columns[i];
        if (r.required && isNull(values[i]) && !c.autonumber())
            throw JetError(JetErrc::Constraint, file,
                           where(table, &c) + ": a value is required (the column is Required)");
        if (!r.allowZeroLength && isTextColumn(c))
            if (auto* s = std::get_if<std::string>(&values[i]); s && s->empty())
                throw JetError(JetErrc::Constraint, file,
                               where(table, &c) + ": a zero-length text is not allowed (AllowZeroLength is No)");
        if (r.validationRule) checkRule(table, &c, *r.validationRule, r.validationText, values, evaluator, file);
    }
    if (rules.validationRule)
        checkRule(table, nullptr, *rules.validationRule, rules.validationText, values, evaluator, file);
}

}  // namespace jet
