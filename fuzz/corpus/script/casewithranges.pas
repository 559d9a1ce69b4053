type TColor = (Red, Green, Blue);
function Kind(i: Integer): string;
begin
  case i of
    0: Result := 'zero';
    1..3, 5: Result := 'small';
    4, 6..9: Result := 'medium';
  else
    Result := 'big';
  end;
end;
var i: Integer; c: TColor; ch: Char;
begin
  for i := 0 to 10 do Write(Kind(i), ' ');
  WriteLn;
  c := Green;
  case c of Red: WriteLn('red'); Green: WriteLn('green'); Blue: WriteLn('blue') end;
  WriteLn(Ord(c), ' ', Ord(Blue));
  ch := 'q';
  case ch of 'a'..'m': WriteLn('first half'); 'n'..'z': WriteLn('second half') end;
