<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>dvs::LimitsFile</name>
    <message>
        <source>null</source>
        <translation>null（空值）</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>true 或 false</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>the string &quot;%1&quot;</source>
        <translation>字符串“%1”</translation>
    </message>
    <message>
        <source>a list</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>对象</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>无</translation>
    </message>
    <message>
        <source>%1: a number is needed, not %2</source>
        <translation>%1：应为数字，而不是%2</translation>
    </message>
    <message>
        <source>%1: must be a finite number</source>
        <translation>%1：应为有限的数字</translation>
    </message>
    <message>
        <source>%1: an object of limits is needed, not %2</source>
        <translation>%1：应为限值对象，而不是%2</translation>
    </message>
    <message>
        <source>%1: true or false is needed, not %2</source>
        <translation>%1：应为 true 或 false，而不是%2</translation>
    </message>
    <message>
        <source>%1: unknown key (known: lolo, lo, hi, hihi, deadband, on_delay_s, off_delay_s, latch)</source>
        <translation>%1：未知的键（可用：lolo、lo、hi、hihi、deadband、on_delay_s、off_delay_s、latch）</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>第 %1 行第 %2 列</translation>
    </message>
    <message>
        <source>, at &quot;%1&quot;</source>
        <translation>，在“%1”处</translation>
    </message>
    <message>
        <source>not JSON: %1 (%2)</source>
        <translation>不是 JSON：%1（%2）</translation>
    </message>
    <message>
        <source>not a JSON object with &quot;version&quot; and &quot;readings&quot;</source>
        <translation>不是含“version”和“readings”的 JSON 对象</translation>
    </message>
    <message>
        <source>%1: given twice</source>
        <translation>%1：出现了两次</translation>
    </message>
    <message>
        <source>%1: unknown key (known: version, readings)</source>
        <translation>%1：未知的键（可用：version、readings）</translation>
    </message>
    <message>
        <source>version: missing (this program writes %1)</source>
        <translation>version：缺失（本程序写入版本 %1）</translation>
    </message>
    <message>
        <source>version: this program reads version %1, not %2</source>
        <translation>version：本程序读取版本 %1，而不是 %2</translation>
    </message>
    <message>
        <source>readings: an object keyed by reading is needed, not %1</source>
        <translation>readings：应为以读数为键的对象，而不是%1</translation>
    </message>
    <message>
        <source>%1: unknown reading (the keys are those of dvs-ctl status --json)</source>
        <translation>%1：未知的读数（键即 dvs-ctl status --json 所用的键）</translation>
    </message>
    <message>
        <source>%1: cannot read: %2</source>
        <translation>%1：无法读取：%2</translation>
    </message>
    <message>
        <source>cannot create the folder %1</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>cannot save</source>
        <translation>无法保存</translation>
    </message>
    <message>
        <source>%1.%2: must be a finite number</source>
        <translation>%1.%2：应为有限的数字</translation>
    </message>
    <message>
        <source>%1.%2: %2 (%3) is above %4 (%5)</source>
        <translation>%1.%2：%2（%3）高于 %4（%5）</translation>
    </message>
    <message>
        <source>at most the reading&apos;s whole range (%3), not %4</source>
        <translation>最多为读数的整个量程（%3），而不是 %4</translation>
    </message>
    <message>
        <source>at most %3 s (a day), not %4</source>
        <translation>最多 %3 秒（一天），而不是 %4</translation>
    </message>
    <message>
        <source>%1.%2: must not be negative (%3)</source>
        <translation>%1.%2：不能为负数（%3）</translation>
    </message>
</context>
<context>
    <name>dvs::RegularFile</name>
    <message>
        <source>larger than %1 bytes</source>
        <translation>大于 %1 字节</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
</context>
</TS>
