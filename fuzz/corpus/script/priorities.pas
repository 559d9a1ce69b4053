begin
  WriteLn(2 + 3 * 4, ' ', (2 + 3) * 4, ' ', 8 - 3 - 2, ' ', 2 * 3 + 4, ' ', -2 * 3, ' ', 100 div 7 mod 4);
  WriteLn(-7 div 2, ' ', -7 mod 2, ' ', 7 mod -2, ' ', 1 shl 10, ' ', 1024 shr 3, ' ', 6 and 3, ' ', 6 or 3, ' ', 6 xor 3);
  if not (1 > 2) and (3 >= 3) then WriteLn('and-not');
  if (1 = 2) or (2 <> 3) then WriteLn('or');
  if not True = False then WriteLn('not binds tighter than =');
  if (True xor False) and not (True xor True) then WriteLn('xor');
