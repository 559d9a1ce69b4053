var s, t: string; i, n: Integer;
begin
  s := 'abcdef';
  t := '';
  for i := Length(s) downto 1 do t := t + s[i];
  WriteLn(t);
  Delete(s, 2, 2); WriteLn(s);
  Insert('XY', s, 2); WriteLn(s);
  n := 0;
  for i := 1 to Length(s) do if s[i] in ['a'..'z'] then Inc(n);
  WriteLn(n, ' ', StrToInt('42') + 1, ' ', Trim('  x  '), '|', StringOfChar('-', 3));
