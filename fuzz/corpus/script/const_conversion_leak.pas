const N = ---------2--------WriteLn('not binds tighter than =');
  if (Tr------=--var i-  +z> l//Custom¹š“š²Ğn/