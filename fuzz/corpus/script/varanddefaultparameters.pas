procedure Swap(var a, b: Integer);
var t: Integer;
begin t := a; a := b; b := t end;
function Add(a: Integer; b: Integer = 10; c: Integer = 100): Integer;
begin Result := a + b + c end;
procedure Append(var s: string; const tail: string);
begin s := s + tail end;
var x, y: Integer; s: string;
begin
  x := 1; y := 2; Swap(x, y); WriteLn(x, ' ', y);
  WriteLn(Add(1), ' ', Add(1, 2), ' ', Add(1, 2, 3));
  s := 'ab'; Append(s, 'cd'); Append(s, 'ef'); WriteLn(s);
  Inc(x); Inc(x, 5); Dec(y); WriteLn(x, ' ', y);
